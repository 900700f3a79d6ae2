// Quit reasons, the quit-reason file under a temporary data root, and the quit request.
#include "app/QuitReasons.h"

#include "platform/PlatformPaths.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/State.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
        // As in the running program, where the main window's script root exists.
        setScriptRootConstructed(true);
    }
    void TearDown() override
    {
        setCurrentQuitReason(QuitReasons::Poweroff);
        setScriptRootConstructed(false);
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

TEST_F(QuitReasonsFixture, ReasonsBeforeTheScriptRootAreOnlyRemembered)
{
    setScriptRootConstructed(false);
    EXPECT_FALSE(requestQuit(nullptr, QuitReasons::UpdateFirmware));
    EXPECT_EQ(currentQuitReason(), QuitReasons::UpdateFirmware);
    EXPECT_FALSE(reasonFileExists());
    quitStarted();
    EXPECT_FALSE(reasonFileExists());
}

TEST_F(QuitReasonsFixture, ALinkAtThePathIsReplacedAndItsTargetLeftAlone)
{
    const QString victim = m_root.filePath(QStringLiteral("victim.txt"));
    ASSERT_TRUE(m_root.writeFile(QStringLiteral("victim.txt"), "keep me"));
    ASSERT_TRUE(QDir().mkpath(m_root.filePath(QStringLiteral("tmp"))));
    const QString path = m_root.filePath(QStringLiteral("tmp/korvel-quit-reason"));
    ASSERT_TRUE(QFile::link(victim, path));

    setCurrentQuitReason(QuitReasons::TestApp);
    ASSERT_TRUE(writeQuitReasonFile());
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(reasonFile(), QByteArray("TestApp"));
    EXPECT_EQ(m_root.readFile(QStringLiteral("victim.txt")), QByteArray("keep me"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(m_root.filePath(QStringLiteral("tmp")))
                  .entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("korvel-quit-reason")});

    // A link placed again is removed on cancel, its target kept.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(victim, path));
    cancelQuit();
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_FALSE(reasonFileExists());
    EXPECT_EQ(m_root.readFile(QStringLiteral("victim.txt")), QByteArray("keep me"));
}

TEST_F(QuitReasonsFixture, AnUnwritableFolderIsReportedAndTheReasonKept)
{
    // A file where the folder should be.
    platform::PlatformPaths::setRoot(m_root.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(m_root.writeFile(QStringLiteral("blocked/tmp"), "not a folder"));
    qbtest::LogCapture log;
    setCurrentQuitReason(QuitReasons::Reboot);
    EXPECT_FALSE(writeQuitReasonFile());
    EXPECT_TRUE(log.containsWarning(QStringLiteral("Unable to write quit reason to file! Error:")));
    EXPECT_EQ(currentQuitReason(), QuitReasons::Reboot);
}
