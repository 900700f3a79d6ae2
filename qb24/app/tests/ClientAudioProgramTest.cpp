// The built QB24 program on a private JACK server with the dummy driver: the audio callback runs
// through the client into the didiro, whose mixer renders onto the stream's output ports (silence,
// as no deck plays), and the main output list is that of the server's playback channels.
#include "ProgramTestSupport.h"
#include "testsupport/JackServer.h"
#include "testsupport/TempDir.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>

using namespace programtest;

namespace {

// The saved client state of a data root.
QJsonObject clientState(const qbtest::TempDir& root)
{
    QFile file(root.filePath(QStringLiteral(
        "media/wm55-internal/AppDataUser/Vekmora/QB24/State/BrellixClientState.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

TEST(ClientAudioProgram, TheDidiroRendersOntoTheJackOutputPorts)
{
    qbtest::JackServer server;
    ASSERT_TRUE(server.start(48000, 256, 4, 2)) << "the JACK dummy server did not start";
    const qbtest::TempDir root;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QB24_ROOT"), root.path());
    env.insert(QStringLiteral("QB24_INSTANCE_KEY"),
               QStringLiteral("QB24.clientaudio.") + QUuid::createUuid().toString(QUuid::Id128));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zul.brellix.info=true"));
    env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), server.name());
    env.insert(QStringLiteral("QB24_NETWORK_OFF"), QStringLiteral("1"));
    env.remove(QStringLiteral("QB24_QUIT_AFTER_START"));
    env.remove(QStringLiteral("BRELLIX_GUI_SKINS_DIRECTORY"));

    QProcess player;
    player.setProcessEnvironment(env);
    player.setReadChannel(QProcess::StandardError);
    player.start(QStringLiteral(QB24_BINARY), QStringList());
    ASSERT_TRUE(player.waitForStarted(kTimeoutMs));

    // The client's idle tick reports the first block that the didiro has rendered.
    QString log;
    const QString rendered = QStringLiteral("The didiro renders the audio blocks");
    while (!log.contains(rendered) && player.state() != QProcess::NotRunning &&
           player.waitForReadyRead(kTimeoutMs))
        log += QString::fromUtf8(player.readAllStandardError());
    log += QString::fromUtf8(player.readAllStandardError());
    ASSERT_TRUE(log.contains(rendered)) << log.toStdString();

    // Every output port of the stream is wired to the device's playback channel.
    const QString ports = jackPorts(server.name());
    for (int port = 0; port < 4; ++port) {
        const QString wired = QStringLiteral("Didiro Audio:outport %1\n   system:playback_%2")
                                  .arg(port)
                                  .arg(port + 1);
        EXPECT_TRUE(ports.contains(wired)) << wired.toStdString() << "\n" << ports.toStdString();
    }

    ::kill(static_cast<pid_t>(player.processId()), SIGTERM);
    const bool finished = player.waitForFinished(kTimeoutMs);
    log += QString::fromUtf8(player.readAllStandardError());
    if (!finished) {
        player.kill();
        player.waitForFinished(kTimeoutMs);
    }
    ASSERT_TRUE(finished) << log.toStdString();
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit) << log.toStdString();
    EXPECT_EQ(player.exitCode(), 0) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("failed to process an audio block")))
        << log.toStdString();

    // The main output list was made from the server's playback channels: its first pair is saved.
    const QJsonObject master = clientState(root)
                                   .value(QStringLiteral("data"))
                                   .toObject()
                                   .value(QStringLiteral("Client"))
                                   .toObject()
                                   .value(QStringLiteral("children"))
                                   .toObject()
                                   .value(QStringLiteral("MasterOutput"))
                                   .toObject();
    EXPECT_EQ(master.value(QStringLiteral("string")).toString(), QStringLiteral("Audio Output 1/2"))
        << QJsonDocument(master).toJson().toStdString();
}
