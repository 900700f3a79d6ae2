// The shell's services through the built program: the debug switches of the access-all-areas
// mode, a skin loaded from a folder with a scheme made and chosen through the property tree and
// kept across a restart, and a quit with a reason asked for by the skin's QML.
#include "ProgramTestSupport.h"
#include "testsupport/PlayerProcess.h"
#include "testsupport/TempDir.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

using namespace programtest;

namespace {

// A skin that shows the first pad colour and quits for a reboot when its scripted switch
// "/GUI/Scripted/QuitForReboot" is turned on.
const QByteArray kTestSkinQml = R"(
import QtQuick 2.0
import Brellix 1.0

Rectangle {
    width: 640
    height: 400
    color: Brellix.getColorProperty("/Scheme/Pad/Color1").color
    property var request: null
    Component.onCompleted: {
        Brellix.createProperty("QuitForReboot", false, 1)
        request = Brellix.getProperty("/GUI/Scripted/QuitForReboot")
    }
    Connections {
        target: request ? request.translator : null
        function onToggled() {
            if (request.translator.state)
                Brellix.quit(QuitReasons.Reboot)
        }
    }
}
)";

const QByteArray kTestSkinScheme = "/Scheme/Pad/Color1 #eac532\n/Scheme/Pad/Color2 #e8823d\n";

class ProgramShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(skins.writeFile(QStringLiteral("Skins/Test/main.qml"), kTestSkinQml));
        ASSERT_TRUE(
            skins.writeFile(QStringLiteral("Skins/Test/Schemes/Default.scheme"), kTestSkinScheme));
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = qbtest::PlayerProcess::environment(
            root.path(), QStringLiteral("qb24-no-server-") + uniqueInstanceKey());
        env.insert(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
        return env;
    }
    // Starts the program with the test skin and waits for the end of the start-up.
    void start(qbtest::PlayerProcess& player, QStringList arguments = {})
    {
        arguments << QStringLiteral("-skindir")
                  << skins.filePath(QStringLiteral("Skins/Test/main.qml"));
        ASSERT_TRUE(player.start(QStringLiteral(QB24_BINARY), arguments, environment()));
        ASSERT_TRUE(player.waitForLog(QStringLiteral("Start-up complete")))
            << player.log().toStdString();
    }

    qbtest::TempDir root;
    qbtest::TempDir skins;
};

} // namespace

TEST_F(ProgramShellTest, DebugSwitchesShowACategorysDebugLinesAtOnceAndAreKept)
{
    qbtest::PlayerProcess player(kTimeoutMs);
    start(player, {QStringLiteral("-aaa")});
    EXPECT_EQ(player.get(QStringLiteral("/Debug/zul.brellix.gui")),
              QStringLiteral("{\"string\":\"0011\"}"));
    ASSERT_TRUE(player.set(QStringLiteral("/GUI/EcoMode"), QStringLiteral("{\"state\":true}")));
    player.get(QStringLiteral("/GUI/EcoMode"));
    EXPECT_FALSE(player.log().contains(QStringLiteral("Frame interval")));

    ASSERT_TRUE(player.set(QStringLiteral("/Debug/zul.brellix.gui"),
                           QStringLiteral("{\"string\":\"1111\"}")));
    ASSERT_TRUE(player.set(QStringLiteral("/GUI/EcoMode"), QStringLiteral("{\"state\":false}")));
    EXPECT_TRUE(player.waitForLog(QStringLiteral("zul.brellix.gui: Frame interval -1")))
        << player.log().toStdString();
    ASSERT_TRUE(player.quit());

    // The next start has the switch on from the debug-state file.
    QFile state(root.filePath(QStringLiteral("media/wm55-internal/BrellixDebugState.json")));
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    EXPECT_TRUE(state.readAll().contains("1111"));
    qbtest::PlayerProcess again(kTimeoutMs);
    start(again, {QStringLiteral("-aaa")});
    EXPECT_EQ(again.get(QStringLiteral("/Debug/zul.brellix.gui")),
              QStringLiteral("{\"string\":\"1111\"}"));
    ASSERT_TRUE(again.quit());

    // Without "aaa" there is no "/Debug".
    qbtest::PlayerProcess plain(kTimeoutMs);
    start(plain);
    EXPECT_TRUE(plain.get(QStringLiteral("/Debug/zul.brellix.gui")).isEmpty());
    ASSERT_TRUE(plain.quit());
}

TEST_F(ProgramShellTest, ASchemeMadeThroughThePropertyTreeIsChosenAndKept)
{
    const QString colour = QStringLiteral("/Scheme/Pad/Color1");
    {
        qbtest::PlayerProcess player(kTimeoutMs);
        start(player);
        EXPECT_TRUE(player.log().contains(
            QStringLiteral("User interface loaded: ") +
            QUrl::fromLocalFile(skins.filePath(QStringLiteral("Skins/Test/main.qml"))).toString()))
            << player.log().toStdString();
        EXPECT_EQ(player.get(colour), QStringLiteral("{\"color\":\"#ffeac532\"}"));
        ASSERT_TRUE(player.set(colour, QStringLiteral("{\"color\":\"#ff112233\"}")));
        ASSERT_TRUE(player.set(QStringLiteral("/GUI/Skin/Scheme/Duplicate"),
                               QStringLiteral("{\"string\":\"Mine\"}")));
        EXPECT_TRUE(
            QFile::exists(skins.filePath(QStringLiteral("Skins/Test/Schemes/Mine.scheme"))));
        EXPECT_EQ(player.get(QStringLiteral("/GUI/Skin/Scheme/Select")),
                  QStringLiteral("{\"string\":\"Mine\"}"));

        ASSERT_TRUE(player.set(QStringLiteral("/GUI/Skin/Scheme/Select"),
                               QStringLiteral("{\"string\":\"Default\"}")));
        EXPECT_EQ(player.get(colour), QStringLiteral("{\"color\":\"#ffeac532\"}"));
        ASSERT_TRUE(player.set(QStringLiteral("/GUI/Skin/Scheme/Select"),
                               QStringLiteral("{\"string\":\"Mine\"}")));
        EXPECT_EQ(player.get(colour), QStringLiteral("{\"color\":\"#ff112233\"}"));
        ASSERT_TRUE(player.quit());
        EXPECT_EQ(player.process().exitCode(), 0);
    }
    qbtest::PlayerProcess again(kTimeoutMs);
    start(again);
    EXPECT_EQ(again.get(QStringLiteral("/GUI/Skin/Scheme/Select")),
              QStringLiteral("{\"string\":\"Mine\"}"));
    EXPECT_EQ(again.get(colour), QStringLiteral("{\"color\":\"#ff112233\"}"));
    ASSERT_TRUE(again.quit());
}

TEST_F(ProgramShellTest, AQuitForARebootAskedForByTheSkinEndsWithItsCode)
{
    qbtest::PlayerProcess player(kTimeoutMs);
    start(player);
    ASSERT_TRUE(player.waitForValue(QStringLiteral("/GUI/Scripted/QuitForReboot"),
                                    QStringLiteral("\"state\":false")));
    player.command(QStringLiteral("set /GUI/Scripted/QuitForReboot {\"state\":true}"));
    ASSERT_TRUE(player.process().waitForFinished(kTimeoutMs)) << player.log().toStdString();
    EXPECT_EQ(player.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.process().exitCode(), 1) << player.log().toStdString();
    QFile reason(root.filePath(QStringLiteral("tmp/korvel-quit-reason")));
    ASSERT_TRUE(reason.open(QIODevice::ReadOnly));
    EXPECT_EQ(reason.readAll(), QByteArray("Reboot"));
}
