// Runs the built QB24 program as a process, each run with its own data root and single-instance
// key, and checks what a user or the unit's start scripts see: the version line, the refusal of a
// second instance, start-up on the offscreen platform, the quit with its reason, the client
// state across a restart and the end on a missing skin.
#include "ProgramTestSupport.h"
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

const QString kVersionLine = QStringLiteral("RK7300V Kestra - 1.4.2.eba292b");

// One run of the program under a data root.
class Program
{
public:
    Program(const QString& root, const QString& instanceKey)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QB24_ROOT"), root);
        env.insert(QStringLiteral("QB24_INSTANCE_KEY"), instanceKey);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zul.brellix.info=true"));
        env.remove(QStringLiteral("QB24_QUIT_AFTER_START"));
        env.insert(QStringLiteral("QB24_NETWORK_OFF"), QStringLiteral("1"));
        env.remove(QStringLiteral("BRELLIX_GUI_SKINS_DIRECTORY"));
        m_env = env;
    }

    void setEnv(const QString& name, const QString& value) { m_env.insert(name, value); }

    void start(const QStringList& arguments = {})
    {
        m_process.setProcessEnvironment(m_env);
        m_process.start(QStringLiteral(QB24_BINARY), arguments);
        // The log lines waited for arrive on the error output.
        m_process.setReadChannel(QProcess::StandardError);
        ASSERT_TRUE(m_process.waitForStarted(kTimeoutMs));
    }

    // Reads the error output until a line containing `text` arrives; false when the program ends
    // or the time runs out first.
    bool waitForErrorLine(const QString& text)
    {
        while (!m_errors.contains(text)) {
            if (m_process.state() == QProcess::NotRunning)
                return false;
            if (!m_process.waitForReadyRead(kTimeoutMs))
                return m_errors.contains(text);
            m_errors += QString::fromUtf8(m_process.readAllStandardError());
        }
        return true;
    }

    // Waits for the end; the exit code (-1 for a crash or a time-out).
    int finish()
    {
        if (!m_process.waitForFinished(kTimeoutMs))
            return -1;
        m_errors += QString::fromUtf8(m_process.readAllStandardError());
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    void terminate() { ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM); }

    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    const QString& errors() const { return m_errors; }
    const QString& output() const { return m_output; }

private:
    QProcessEnvironment m_env;
    QProcess m_process;
    QString m_errors;
    QString m_output;
};

QString clientStateFile(const qbtest::TempDir& root)
{
    return root.filePath(QStringLiteral(
        "media/wm55-internal/AppDataUser/Vekmora/QB24/State/BrellixClientState.json"));
}

// Runs the program through start-up and a quit with `reason`; returns its exit code.
int runAndQuit(const qbtest::TempDir& root, const QString& key, const QString& reason,
               QString* errors = nullptr)
{
    Program program(root.path(), key);
    program.setEnv(QStringLiteral("QB24_QUIT_AFTER_START"), reason);
    program.start();
    const int code = program.finish();
    if (errors)
        *errors = program.errors();
    return code;
}

} // namespace

// ---- Options that end the program at once
// ----------------------------------------------------------

struct ImmediateCase
{
    const char* name;
    QStringList arguments;
    QString output; // expected standard output, trimmed
};

class ProgramEndsAtOnce : public ::testing::TestWithParam<ImmediateCase>
{
};

TEST_P(ProgramEndsAtOnce, WithExitCodeZeroAndTheExpectedOutput)
{
    const qbtest::TempDir root;
    Program program(root.path(), uniqueInstanceKey());
    program.start(GetParam().arguments);
    EXPECT_EQ(program.finish(), 0) << program.errors().toStdString();
    EXPECT_EQ(program.output().trimmed(), GetParam().output);
    EXPECT_FALSE(program.errors().contains(QStringLiteral("Start-up complete")));
}

INSTANTIATE_TEST_SUITE_P(
    Options, ProgramEndsAtOnce,
    ::testing::Values(
        ImmediateCase{"ShortVersion", {QStringLiteral("-v")}, kVersionLine},
        ImmediateCase{"LongVersion", {QStringLiteral("--version")}, kVersionLine},
        // A debug server address must be dotted IPv4 with a five-digit port.
        ImmediateCase{
            "FourDigitPort", {QStringLiteral("-d"), QStringLiteral("192.168.0.10:5000")}, {}},
        ImmediateCase{"HostName", {QStringLiteral("-d"), QStringLiteral("localhost:50000")}, {}}),
    [](const ::testing::TestParamInfo<ImmediateCase>& info) {
        return std::string(info.param.name);
    });

// ---- Single instance
// ---------------------------------------------------------------------------------

TEST(Program, RefusesASecondInstanceWhileOneRuns)
{
    const qbtest::TempDir firstRoot;
    const qbtest::TempDir secondRoot;
    const QString key = uniqueInstanceKey();

    Program first(firstRoot.path(), key);
    first.start();
    ASSERT_TRUE(first.waitForErrorLine(QStringLiteral("Start-up complete")))
        << first.errors().toStdString();

    for (const QStringList& arguments : {QStringList(), QStringList{QStringLiteral("-v")}}) {
        Program second(secondRoot.path(), key);
        second.start(arguments);
        EXPECT_EQ(second.finish(), 255); // -1
        EXPECT_TRUE(
            second.errors().contains(QStringLiteral("A version of Tarnvale is already running")));
        EXPECT_TRUE(second.output().isEmpty());
        EXPECT_FALSE(second.errors().contains(QStringLiteral("Start-up complete")));
    }
    // The refused starts left nothing under their data root.
    EXPECT_TRUE(
        QDir(secondRoot.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    // A termination request quits in order (reason Poweroff: exit code 0) ...
    first.terminate();
    EXPECT_EQ(first.finish(), 0);
    EXPECT_TRUE(first.errors().contains(QStringLiteral("Brellix shut down.")))
        << first.errors().toStdString();

    // ... and frees the guard for the next start.
    Program third(secondRoot.path(), key);
    third.start({QStringLiteral("-v")});
    EXPECT_EQ(third.finish(), 0);
    EXPECT_EQ(third.output().trimmed(), kVersionLine);
}

// ---- Start-up and quit with a reason
// ---------------------------------------------------------------

struct QuitCase
{
    const char* reason;
    int exitCode;
};

class ProgramQuits : public ::testing::TestWithParam<QuitCase>
{
};

TEST_P(ProgramQuits, ThroughTheQuitPropertyWithTheExitCodeOfItsReason)
{
    const qbtest::TempDir root;
    const QString reason = QString::fromLatin1(GetParam().reason);
    QString errors;
    EXPECT_EQ(runAndQuit(root, uniqueInstanceKey(), reason, &errors), GetParam().exitCode)
        << errors.toStdString();

    // The whole road: set-up to its end with the user interface loaded, idle ticks, orderly end.
    EXPECT_TRUE(errors.contains(QStringLiteral("Start-up complete"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("First idle tick")));
    EXPECT_TRUE(errors.contains(QStringLiteral("Brellix shut down.")));
    EXPECT_FALSE(errors.contains(QStringLiteral("QML errors"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("User interface loaded: qrc:/Skins/QB21/main.qml")))
        << errors.toStdString();

    // The start scripts find the reason's name in the quit-reason file (a Poweroff quit keeps the
    // default reason and writes none).
    QFile reasonFile(root.filePath(QStringLiteral("tmp/korvel-quit-reason")));
    if (GetParam().exitCode == 0) {
        EXPECT_FALSE(reasonFile.exists());
    } else {
        ASSERT_TRUE(reasonFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(reasonFile.readAll()), reason);
    }
}

INSTANTIATE_TEST_SUITE_P(Reasons, ProgramQuits,
                         ::testing::Values(QuitCase{"Poweroff", 0}, QuitCase{"Reboot", 1},
                                           QuitCase{"TestApp", 5}, QuitCase{"ControllerMode", 6}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) {
                             return std::string(info.param.reason);
                         });

// ---- Client state across a restart
// ----------------------------------------------------------------

namespace {

QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool writeJson(const QString& path, const QJsonObject& object)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(QJsonDocument(object).toJson()) > 0;
}

} // namespace

TEST(Program, KeepsTheClientStateAcrossARestart)
{
    const qbtest::TempDir root;
    const QString key = uniqueInstanceKey();
    ASSERT_EQ(runAndQuit(root, key, QStringLiteral("Poweroff")), 0);

    const QString file = clientStateFile(root);
    QJsonObject document = readJson(file);
    ASSERT_FALSE(document.isEmpty()) << file.toStdString();
    EXPECT_EQ(document.value(QStringLiteral("info"))
                  .toObject()
                  .value(QStringLiteral("version"))
                  .toString(),
              QStringLiteral("1.4.2"));

    // Turn the saved page-cache statistics switch on, as a user would have done before quitting.
    QJsonObject data = document.value(QStringLiteral("data")).toObject();
    QJsonObject client = data.value(QStringLiteral("Client")).toObject();
    QJsonObject children = client.value(QStringLiteral("children")).toObject();
    QJsonObject statistics = children.value(QStringLiteral("EnablePageCacheStatistics")).toObject();
    ASSERT_FALSE(statistics.isEmpty()) << QJsonDocument(document).toJson().toStdString();
    const QJsonObject savedOff = statistics;
    ASSERT_TRUE(statistics.contains(QStringLiteral("state")))
        << QJsonDocument(statistics).toJson().toStdString();
    statistics.insert(QStringLiteral("state"), true);
    children.insert(QStringLiteral("EnablePageCacheStatistics"), statistics);
    client.insert(QStringLiteral("children"), children);
    data.insert(QStringLiteral("Client"), client);
    document.insert(QStringLiteral("data"), data);
    ASSERT_TRUE(writeJson(file, document));

    // The restarted player restores the switch and saves it again when it quits.
    ASSERT_EQ(runAndQuit(root, key, QStringLiteral("Poweroff")), 0);
    const QJsonObject after = readJson(file)
                                  .value(QStringLiteral("data"))
                                  .toObject()
                                  .value(QStringLiteral("Client"))
                                  .toObject()
                                  .value(QStringLiteral("children"))
                                  .toObject()
                                  .value(QStringLiteral("EnablePageCacheStatistics"))
                                  .toObject();
    EXPECT_EQ(after.value(QStringLiteral("state")), QJsonValue(true))
        << QJsonDocument(after).toJson().toStdString();
    EXPECT_NE(after, savedOff);
}

// ---- Missing skin
// -----------------------------------------------------------------------------------

struct SkinCase
{
    const char* name;
    QByteArray folderToMake; // inside the skins folder; empty: none
    const char* message;
};

class ProgramWithoutSkin : public ::testing::TestWithParam<SkinCase>
{
};

TEST_P(ProgramWithoutSkin, EndsWithTheFatalMessage)
{
    const qbtest::TempDir root;
    const qbtest::TempDir skins;
    if (!GetParam().folderToMake.isEmpty()) {
        ASSERT_TRUE(QDir(skins.path()).mkpath(QString::fromUtf8(GetParam().folderToMake)));
    }

    Program program(root.path(), uniqueInstanceKey());
    program.setEnv(QStringLiteral("BRELLIX_GUI_SKINS_DIRECTORY"), skins.path());
    program.setEnv(QStringLiteral("QB24_QUIT_AFTER_START"), QStringLiteral("Poweroff"));
    program.start();
    program.finish();
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(program.errors().contains(QString::fromLatin1(GetParam().message)))
        << program.errors().toStdString();
    EXPECT_FALSE(program.errors().contains(QStringLiteral("Start-up complete")));
}

INSTANTIATE_TEST_SUITE_P(
    Skins, ProgramWithoutSkin,
    ::testing::Values(
        SkinCase{"NoSkinFolder", {}, "The Application was not able to find any skins!!!"},
        SkinCase{"NoMainQml", "QB21", "The Application was not able to find any skin!!!"}),
    [](const ::testing::TestParamInfo<SkinCase>& info) { return std::string(info.param.name); });
