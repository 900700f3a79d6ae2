// Quit reasons, the quit-reason file under a temporary data root, and the quit request.
#include "app/QuitReasons.h"

#include "platform/PlatformPaths.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/State.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "testsupport/TempDir.h"

#include <QThread>

#include <gtest/gtest.h>

namespace {

class QuitReasonsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousRoot = platform::PlatformPaths::root();
        platform::PlatformPaths::setRoot(m_root.path());
        setCurrentQuitReason(QuitReasons::Poweroff);
    }
    void TearDown() override
    {
        setCurrentQuitReason(QuitReasons::Poweroff);
        platform::PlatformPaths::setRoot(m_previousRoot);
    }
    QByteArray reasonFile() const
    {
        return m_root.readFile(QStringLiteral("tmp/korvel-quit-reason"));
    }
    bool reasonFileExists() const
    {
        return QFile::exists(m_root.filePath(QStringLiteral("tmp/korvel-quit-reason")));
    }

    qbtest::TempDir m_root;
    QString m_previousRoot;
};

} // namespace

TEST(QuitReasons, NamesAndValuesMatchBothWays)
{
    const struct
    {
        QuitReasons::Reason reason;
        const char* name;
    } table[] = {{QuitReasons::Poweroff, "Poweroff"},
                 {QuitReasons::Reboot, "Reboot"},
                 {QuitReasons::UpdateFromLoader, "UpdateFromLoader"},
                 {QuitReasons::UpdateFromFile, "UpdateFromFile"},
                 {QuitReasons::UpdateFirmware, "UpdateFirmware"},
                 {QuitReasons::TestApp, "TestApp"},
                 {QuitReasons::ControllerMode, "ControllerMode"}};
    int expectedValue = 0;
    for (const auto& entry : table) {
        EXPECT_EQ(int(entry.reason), expectedValue++);
        EXPECT_EQ(QuitReasons::name(entry.reason), QString::fromLatin1(entry.name));
        QuitReasons::Reason parsed = QuitReasons::Poweroff;
        EXPECT_TRUE(QuitReasons::fromName(QString::fromLatin1(entry.name), &parsed));
        EXPECT_EQ(parsed, entry.reason);
    }
    EXPECT_TRUE(QuitReasons::name(7).isEmpty());
    EXPECT_TRUE(QuitReasons::name(-1).isEmpty());
    for (const char* wrong : {"reboot", "", "Shutdown", "1"})
        EXPECT_FALSE(QuitReasons::fromName(QString::fromLatin1(wrong), nullptr)) << wrong;
}

TEST_F(QuitReasonsFixture, WritesTheReasonWithoutLineEndAndRemovesItOnCancel)
{
    setCurrentQuitReason(QuitReasons::UpdateFromFile);
    ASSERT_TRUE(writeQuitReasonFile());
    EXPECT_EQ(reasonFile(), QByteArray("UpdateFromFile"));

    // Rewritten, not appended.
    setCurrentQuitReason(QuitReasons::Reboot);
    ASSERT_TRUE(writeQuitReasonFile());
    EXPECT_EQ(reasonFile(), QByteArray("Reboot"));

    cancelQuit();
    EXPECT_EQ(currentQuitReason(), QuitReasons::Poweroff);
    EXPECT_FALSE(reasonFileExists());
}

TEST_F(QuitReasonsFixture, RequestStoresTheReasonWritesTheFileAndSetsTheQuitProperty)
{
    zul::refptr<BrellixStateMap> map(new BrellixStateMap(new BrellixTranslatorFactory));
    map->setIdleThread(QThread::currentThreadId());

    // Without a two-state quit property nothing is set, but the reason is kept.
    EXPECT_FALSE(requestQuit(map.get(), QuitReasons::TestApp));
    EXPECT_EQ(currentQuitReason(), QuitReasons::TestApp);
    EXPECT_EQ(reasonFile(), QByteArray("TestApp"));

    zul::refptr<Property> quit(map->getProperty("/Client/Quit"));
    quit->setState(State::makeTwoState(false, false, "", "", true));
    EXPECT_TRUE(requestQuit(map.get(), QuitReasons::Reboot));
    EXPECT_TRUE(quit->translatorAs<TwoStateTranslator>()->state());
    EXPECT_EQ(reasonFile(), QByteArray("Reboot"));
}
