// The built QB24 program with its device host, run as a process under its own data root and
// single-instance key: on a private JACK server with the dummy driver the duplex stream runs on
// JACK's device (the program's ports appear on the server and feed the client) and goes away with
// an orderly quit; without any audio device the program runs on the null output.
#include "ProgramTestSupport.h"
#include "testsupport/JackServer.h"
#include "testsupport/TempDir.h"

#include <QDir>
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

QString uniqueName(const char* prefix)
{
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// One run of the program; its log arrives on the error output.
class PlayerRun
{
public:
    explicit PlayerRun(const QString& root)
    {
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("QB24_ROOT"), root);
        m_env.insert(QStringLiteral("QB24_INSTANCE_KEY"), uniqueName("QB24.hosttest."));
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        m_env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zul.brellix.info=true"));
        m_env.remove(QStringLiteral("QB24_QUIT_AFTER_START"));
        m_env.insert(QStringLiteral("QB24_NETWORK_OFF"), QStringLiteral("1"));
        m_env.remove(QStringLiteral("BRELLIX_GUI_SKINS_DIRECTORY"));
    }

    void setEnv(const QString& name, const QString& value) { m_env.insert(name, value); }

    bool start()
    {
        m_process.setProcessEnvironment(m_env);
        m_process.setReadChannel(QProcess::StandardError);
        m_process.start(QStringLiteral(QB24_BINARY), QStringList());
        return m_process.waitForStarted(kTimeoutMs);
    }

    // Reads the log until a line containing `text` arrives; false when the program ends first.
    bool waitForLogLine(const QString& text)
    {
        while (!m_log.contains(text)) {
            if (m_process.state() == QProcess::NotRunning)
                return false;
            if (!m_process.waitForReadyRead(kTimeoutMs))
                return m_log.contains(text);
            m_log += QString::fromUtf8(m_process.readAllStandardError());
        }
        return true;
    }

    void terminate() { ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM); }

    // The exit code; -1 for a crash or a time-out.
    int finish()
    {
        const bool finished = m_process.waitForFinished(kTimeoutMs);
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        if (!finished) {
            m_process.kill();
            m_process.waitForFinished(kTimeoutMs);
            return -1;
        }
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    const QString& log() const { return m_log; }

private:
    QProcessEnvironment m_env;
    QProcess m_process;
    QString m_log;
};

QJsonObject hostStateOf(const qbtest::TempDir& root)
{
    QFile file(root.filePath(
        QStringLiteral("media/wm55-internal/AppDataUser/Vekmora/QB24/DeviceConfiguration.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QString savedSelection(const QJsonObject& state, const char* property)
{
    return state.value(QStringLiteral("data"))
        .toObject()
        .value(QStringLiteral("Host"))
        .toObject()
        .value(QStringLiteral("children"))
        .toObject()
        .value(QLatin1String(property))
        .toObject()
        .value(QStringLiteral("string"))
        .toString();
}

bool hasSoundCard()
{
    return !QDir(QStringLiteral("/dev/snd"))
                .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)
                .isEmpty();
}

} // namespace

TEST(DeviceHostProgram, PlaysThroughTheJackServerAndLeavesItWhenItQuits)
{
    // 48000 Hz is the only rate of the server: the stream has to take it over from the device.
    qbtest::JackServer server;
    ASSERT_TRUE(server.start(48000, 256, 4, 2)) << "the JACK dummy server did not start";
    const qbtest::TempDir root;

    {
        PlayerRun run(root.path());
        run.setEnv(QStringLiteral("JACK_DEFAULT_SERVER"), server.name());
        ASSERT_TRUE(run.start());
        ASSERT_TRUE(run.waitForLogLine(QStringLiteral("The audio callback reaches the client")))
            << run.log().toStdString();
        EXPECT_TRUE(run.log().contains(QStringLiteral("Audio stream: Jack \"system\", 48000 Hz")))
            << run.log().toStdString();

        // The program's stream is a client of this server, its ports wired to the dummy device.
        const QString ports = jackPorts(server.name());
        for (const char* expected : {"Didiro Audio:outport 0\n   system:playback_1",
                                     "Didiro Audio:outport 3\n   system:playback_4",
                                     "Didiro Audio:inport 0\n   system:capture_1",
                                     "Didiro Audio:inport 1\n   system:capture_2"})
            EXPECT_TRUE(ports.contains(QLatin1String(expected))) << expected << "\n"
                                                                 << ports.toStdString();

        // A termination request quits in order (reason Poweroff: exit code 0).
        run.terminate();
        EXPECT_EQ(run.finish(), 0) << run.log().toStdString();
        EXPECT_TRUE(run.log().contains(QStringLiteral("Brellix shut down.")))
            << run.log().toStdString();
        EXPECT_FALSE(run.log().contains(QStringLiteral("Audio blocks processed by the client: 0")));
        EXPECT_FALSE(run.log().contains(QStringLiteral("null audio output")));
    }
    EXPECT_FALSE(jackPorts(server.name()).contains(QStringLiteral("Didiro Audio")))
        << "the stream's client is gone after the quit";

    // The device settings were saved at the quit; a second run reads them and quits through the
    // test hook with the exit code of its reason.
    const QJsonObject saved = hostStateOf(root);
    EXPECT_EQ(savedSelection(saved, "AudioDeviceSampleRates"), QStringLiteral("48000"))
        << QJsonDocument(saved).toJson().toStdString();
    EXPECT_EQ(savedSelection(saved, "AudioDevices"), QStringLiteral("Default Device"));
    {
        PlayerRun run(root.path());
        run.setEnv(QStringLiteral("JACK_DEFAULT_SERVER"), server.name());
        run.setEnv(QStringLiteral("QB24_QUIT_AFTER_START"), QStringLiteral("Reboot"));
        ASSERT_TRUE(run.start());
        EXPECT_EQ(run.finish(), 1) << run.log().toStdString();
        EXPECT_TRUE(run.log().contains(QStringLiteral("Audio stream: Jack \"system\", 48000 Hz")))
            << run.log().toStdString();
        EXPECT_TRUE(run.log().contains(QStringLiteral("Brellix shut down.")));
    }
    EXPECT_FALSE(jackPorts(server.name()).contains(QStringLiteral("Didiro Audio")));
}

TEST(DeviceHostProgram, RunsOnTheNullOutputWithoutAnyAudioDevice)
{
    if (hasSoundCard())
        GTEST_SKIP() << "this machine has a sound card";
    const qbtest::TempDir root;
    PlayerRun run(root.path());
    // A server name nobody runs, and no server started on demand.
    run.setEnv(QStringLiteral("JACK_DEFAULT_SERVER"), uniqueName("qbtest-absent-"));
    run.setEnv(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
    run.setEnv(QStringLiteral("QB24_QUIT_AFTER_START"), QStringLiteral("Poweroff"));
    ASSERT_TRUE(run.start());
    EXPECT_EQ(run.finish(), 0) << run.log().toStdString();
    for (const char* expected :
         {"No audio stream could be opened; the null audio output runs the audio callback",
          "Audio stream: null output", "Start-up complete", "First idle tick",
          "Brellix shut down."})
        EXPECT_TRUE(run.log().contains(QLatin1String(expected))) << expected << "\n"
                                                                 << run.log().toStdString();
    EXPECT_FALSE(run.log().contains(QStringLiteral("Started combined device!")));
}
