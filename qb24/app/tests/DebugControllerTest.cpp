// The debug switches of the access-all-areas mode: every logging category gets "/Debug/<name>"
// with its current levels, a four-character value switches the levels at once, other values
// change nothing, categories made on other threads arrive through the main thread, and the values
// are kept across runs in the debug-state file.
#include "app/DebugController.h"
#include "app/ShellLogSinks.h"

#include "platform/PlatformPaths.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/BrellixStateMap.h"
#include "tables/LoggingCategories.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace {

class DebugControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousRoot = platform::PlatformPaths::root();
        platform::PlatformPaths::setRoot(dir.path());
        startMap();
    }
    void TearDown() override
    {
        controller.reset();
        platform::PlatformPaths::setRoot(previousRoot);
    }

    void startMap()
    {
        factory = zul::refptr<TranslatorFactory>(new BrellixTranslatorFactory);
        map = zul::refptr<StateMap>(new BrellixStateMap(factory.get()));
        map->setIdleThread(QThread::currentThreadId());
    }
    // The controller with the queued categories taken in.
    void startController()
    {
        controller = zul::refptr<DebugController>(new DebugController(map.get()));
        QCoreApplication::processEvents();
    }
    QString value(const QString& category)
    {
        auto text = map->getProperty(("/Debug/" + category).toStdString())
                        ->translatorAs<StringTranslator>();
        return text ? text->string() : QStringLiteral("<none>");
    }
    void setValue(const QString& category, const QString& levels)
    {
        map->getProperty(("/Debug/" + category).toStdString())
            ->translatorAs<StringTranslator>()
            ->setString(levels);
    }

    qbtest::TempDir dir;
    QString previousRoot;
    zul::refptr<TranslatorFactory> factory;
    zul::refptr<StateMap> map;
    zul::refptr<DebugController> controller;
};

} // namespace

TEST_F(DebugControllerTest, EveryCategoryIsListedWithItsLevels)
{
    static QLoggingCategory everything("test.debugcontroller.everything", QtDebugMsg);
    startController();
    EXPECT_EQ(value(QStringLiteral("zul.brellix.gui")), QStringLiteral("0011"));
    EXPECT_EQ(value(QStringLiteral("test.debugcontroller.everything")), QStringLiteral("1111"));
    EXPECT_EQ(value(QStringLiteral("zul.brellix.network.wifi")), QStringLiteral("0001"));
    EXPECT_EQ(value(QStringLiteral("zul.brellix.chrono.ui.frametoframetimes")),
              QStringLiteral("1011"));
    const std::vector<std::string> children = controller->childListNames();
    EXPECT_NE(std::find(children.begin(), children.end(), "zul.brellix.gui"), children.end());
}

TEST_F(DebugControllerTest, FourCharactersSwitchTheLevelsAtOnce)
{
    startController();
    const QLoggingCategory& gui = lcBrellixGui();
    setValue(QStringLiteral("zul.brellix.gui"), QStringLiteral("1111"));
    EXPECT_TRUE(gui.isDebugEnabled());
    EXPECT_TRUE(gui.isInfoEnabled());
    setValue(QStringLiteral("zul.brellix.gui"), QStringLiteral("0000"));
    EXPECT_FALSE(gui.isWarningEnabled());
    EXPECT_FALSE(gui.isCriticalEnabled());
    for (const QString& bad : {QStringLiteral("11"), QStringLiteral("11111")}) {
        setValue(QStringLiteral("zul.brellix.gui"), bad);
        EXPECT_FALSE(gui.isWarningEnabled()) << bad.toStdString();
        EXPECT_EQ(value(QStringLiteral("zul.brellix.gui")), bad);
    }
    // The rules apply again once the controller is gone.
    controller.reset();
    EXPECT_TRUE(gui.isWarningEnabled());
    EXPECT_FALSE(gui.isDebugEnabled());
}

TEST_F(DebugControllerTest, ACategoryMadeOnAWorkerThreadArrivesThroughTheMainThread)
{
    startController();
    static QLoggingCategory* late = nullptr;
    std::thread worker([] {
        static QLoggingCategory category("test.debugcontroller.late", QtWarningMsg);
        late = &category;
    });
    worker.join();
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(map->findProperty("/Debug/test.debugcontroller.late"), zul::refptr<Property>());
    QCoreApplication::processEvents();
    EXPECT_EQ(value(QStringLiteral("test.debugcontroller.late")), QStringLiteral("0011"));
    setValue(QStringLiteral("test.debugcontroller.late"), QStringLiteral("0100"));
    EXPECT_TRUE(late->isDebugEnabled());
    EXPECT_FALSE(late->isWarningEnabled());
}

TEST_F(DebugControllerTest, TwoCategoriesOfOneNameShareAProperty)
{
    startController();
    static QLoggingCategory first("test.debugcontroller.twice", QtWarningMsg);
    static QLoggingCategory second("test.debugcontroller.twice", QtWarningMsg);
    QCoreApplication::processEvents();
    setValue(QStringLiteral("test.debugcontroller.twice"), QStringLiteral("1111"));
    EXPECT_TRUE(second.isDebugEnabled());
    EXPECT_FALSE(first.isDebugEnabled());
}

TEST_F(DebugControllerTest, ValuesAreKeptAcrossRuns)
{
    startController();
    setValue(QStringLiteral("zul.brellix.gui"), QStringLiteral("1111"));
    controller.reset();
    const QString file = dir.filePath(QStringLiteral("media/wm55-internal/BrellixDebugState.json"));
    ASSERT_TRUE(QFile::exists(file));

    startMap();
    startController();
    EXPECT_EQ(value(QStringLiteral("zul.brellix.gui")), QStringLiteral("1111"));
    EXPECT_TRUE(lcBrellixGui().isDebugEnabled());
    controller.reset();
    EXPECT_FALSE(lcBrellixGui().isDebugEnabled());
}

TEST_F(DebugControllerTest, AStateFileThatIsNoStateChangesNothing)
{
    ASSERT_TRUE(
        dir.writeFile(QStringLiteral("media/wm55-internal/BrellixDebugState.json"), "{ not json"));
    qbtest::LogCapture log;
    startController();
    EXPECT_FALSE(log.warnings().isEmpty());
    EXPECT_EQ(value(QStringLiteral("zul.brellix.gui")), QStringLiteral("0011"));
}

// ---- The shell's log sinks
// --------------------------------------------------------------------------

TEST(ShellLogSinks, LibraryRecordsGoToTheLibrarianCategoryAndAFatalOneDoesNotEndTheProgram)
{
    qbtest::LogCapture log(QStringLiteral("zul.brellix.librarian.debug=true"));
    brellixLibraryLogSink(librarian::LoggingObject::Critical, "database.", "locked");
    brellixLibraryLogSink(librarian::LoggingObject::Debug, "pool", "leased");
    brellixLibraryLogSink(librarian::LoggingObject::Fatal, "database.", "corrupt");
    const std::vector<qbtest::LogCapture::Message> messages = log.messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].type, QtCriticalMsg);
    EXPECT_EQ(messages[0].category, QStringLiteral("zul.brellix.librarian"));
    EXPECT_EQ(messages[0].text, QStringLiteral("( database. ) locked"));
    EXPECT_EQ(messages[1].type, QtDebugMsg);
    EXPECT_EQ(messages[2].type, QtCriticalMsg);
    EXPECT_EQ(messages[2].text, QStringLiteral("Librarian: (database.) corrupt"));
}

TEST(ShellLogSinks, FrozenProbesAreListed)
{
    zulFreezeDetector::Controller* detector = zulFreezeDetector::Controller::instance();
    const QList<zulFreezeDetector::ProbePtr> probes{detector->createProbe(QStringLiteral("Main")),
                                                    detector->createProbe(QStringLiteral("Audio"))};
    zul::refptr<TranslatorFactory> factory(new BrellixTranslatorFactory);
    zul::refptr<StateMap> map(new BrellixStateMap(factory.get()));
    map->setIdleThread(QThread::currentThreadId());
    map->getProperty("/Client/Preferences/CrashOnFreeze")
        ->setState(State::makeTwoState(false, false, "Off", "On", false));
    qbtest::LogCapture log;
    reportFrozenProbes(probes, zul::weakptr<StateMap>(map));
    EXPECT_EQ(log.texts(QtCriticalMsg),
              (QStringList{QStringLiteral("2 probes have frozen:"),
                           QStringLiteral("* \"%1\"").arg(probes[0]->objectName()),
                           QStringLiteral("* \"%1\"").arg(probes[1]->objectName())}));
}
