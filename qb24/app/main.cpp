// Entry point of the player program QB24: prepares the process, refuses to run twice, starts the
// garbage collector, creates the application object with its identity and properties, reads the
// command line and either prints the version or runs the player. Main thread.
#include "QB24Version.h"
#include "app/AppResources.h"
#include "app/BrellixApplication.h"
#include "app/BrellixThreadInitializer.h"
#include "app/CommandLineArgumentParser.h"
#include "app/DeviceHostAdapter.h"
#include "app/MainContext.h"
#include "app/ProcessAffinity.h"
#include "app/ProcessExitCode.h"
#include "assignments/ScriptRoot.h"
#include "app/QuitReasons.h"
#include "app/SingleInstanceGuard.h"
#include "didiro/readers/MetaDataReader.h"
#include "importers/serato/SeratoMarkersDecoder.h"
#include "platform/PlatformPaths.h"
#include "statemap/base/CpuAffinity.h"
#include "statemap/base/GarbageCollection.h"
#include "statemap/base/ShutdownWaits.h"
#include "statemap/io/ConfigurationText.h"
#include "tables/LoggingCategories.h"
#include "tables/ShellConstants.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <QTextCodec>
#include <QTime>
#include <QVariant>

#include <cstdio>
#include <cstdlib>
#include <locale>
#include <stdexcept>

#include <sys/prctl.h>

namespace {

// The resource trees are readable through ":/" before main() runs.
struct LoadTimeResources
{
    LoadTimeResources()
    {
        registerStateMapIoResources();
        registerAppResources();
    }
};
const LoadTimeResources g_loadTimeResources;

QString unitPath(const char* path)
{
    return platform::PlatformPaths::map(QString::fromLatin1(path));
}

// A locale of the system's default name for the standard library, with classic number
// formatting so that text written by the program does not change with the user's locale.
void installSystemLocale()
{
    try {
        std::locale::global(
            std::locale(std::locale::classic(), std::locale(""), std::locale::ctype));
    } catch (const std::runtime_error&) {
        std::locale::global(std::locale::classic());
    }
}

// The process runs on CPU 0; the main thread then moves to CPU 1. Failing to pin is logged only.
void setProcessAffinity()
{
    restrictProcessToCpu(0);
    zul::setCpuAffinity(1);
}

// Without a display the player runs on the offscreen platform with the software renderer.
// The offscreen platform has no OpenGL, so it always gets the software renderer.
void chooseOffscreenPlatformWithoutDisplay()
{
    const bool noDisplay =
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && noDisplay)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" &&
        qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
}

void setApplicationIdentity(QCoreApplication* app)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Vekmora"));
    app->setProperty("ProductCode", QStringLiteral("QB24"));
    QCoreApplication::setApplicationName(QStringLiteral("QB24"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("RK7300V Kestra"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QB24_VERSION_REVISION));

    // Addresses of the update check; settings of the unit (empty until configured).
    const QSettings system(QSettings::NativeFormat, QSettings::SystemScope,
                           QStringLiteral("Vekmora"), QStringLiteral("QB24"));
    const QString revision = QStringLiteral(QB24_VERSION_REVISION);
    const QString repository = revision.section(QLatin1Char('.'), -1);
    const struct
    {
        const char* name;
        QVariant value;
    } properties[] = {
        {"ApplicationID", QStringLiteral("RK7300V")},
        {"ApplicationDisplayName", QStringLiteral("RK7300V Kestra")},
        {"VersionMajor", QStringLiteral(QB24_VERSION_MAJOR)},
        {"VersionMinor", QStringLiteral(QB24_VERSION_MINOR)},
        {"VersionSub", QStringLiteral(QB24_VERSION_SUB)},
        {"VersionRevision", revision},
        {"Version", QStringLiteral(QB24_VERSION)},
        {"UserFileFolder", QStringLiteral("QB24")},
        {"OfflineAnalyzer", QStringLiteral("OfflineAnalyzer")},
        {"GoogleAnalyticsToken", QString()},
        {"GoogleAnalytivsVersionSuffix", QStringLiteral("Local")},
        {"RepositoryVersion", repository},
        {"UpdateServerUrl", system.value(QStringLiteral("UpdateServerUrl"), QString()).toString()},
        {"DefaultUpdateWebPage",
         system.value(QStringLiteral("DefaultUpdateWebPage"), QString()).toString()},
        {"EnableNetworkDefault", true},
        {"EnableSyncingOverNetworkDefault", true},
        {"EnableFiletransferDefault", true},
        {"CrashReportUploadingProjectUrl", QString()},
        {"CrashReportRelease", QStringLiteral("@") + revision},
    };
    for (const auto& property : properties)
        app->setProperty(property.name, property.value);
}

bool isDebugServerAddress(const QString& value)
{
    static const QRegularExpression address(
        QStringLiteral("\\A(?:[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\:[0-9]{5,5})\\z"));
    return address.match(value).hasMatch();
}

} // namespace

int main(int argc, char** argv)
{
    prctl(PR_SET_DUMPABLE, 0);

    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       unitPath("/media/wm55-internal/.config/qb24.user.settings"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope,
                       unitPath("/media/wm55-internal/.config/qb24.system.settings"));
    qputenv("QT_LOGGING_CONF", unitPath("/media/wm55-internal/logging.ini").toLocal8Bit());
    qputenv("QT_QPA_EGLFS_HIDECURSOR", "1");

    installSystemLocale();
    setProcessAffinity();

    SingleInstanceGuard guard(tables::instanceKeyBase());
    if (!guard.claim()) {
        qWarning("%s", tables::kSecondInstanceMessage);
        return -1;
    }

    qputenv("QT_VIRTUALKEYBOARD_STYLE", "qb21");
    qputenv("QT_IM_MODULE", "qtvirtualkeyboard");
    chooseOffscreenPlatformWithoutDisplay();

    // Test hook: the time limit of each shutdown wait for a worker.
    if (qEnvironmentVariableIsSet("QB24_SHUTDOWN_WAIT_MS"))
        zul::ShutdownWaits::setLimitMs(qEnvironmentVariableIntValue("QB24_SHUTDOWN_WAIT_MS"));

    zul::GarbageCollection collector(zul::GarbageCollection::DefaultPeriodMs);
    zul::GarbageCollection::setInstance(&collector);
    collector.start();

    // The start-up sequence creates the device host (audio devices, the duplex stream, MIDI)
    // through this factory.
    DeviceHostAdapter::install();
    // The tag reader decodes the cue points and loops Serato keeps in audio files.
    MetaDataReader::setSeratoMarkersParser(&readSeratoMarkers);

    MainContext context(argc, argv);
    context.threadInitializer = new BrellixThreadInitializer;
    zul::Thread::setThreadInitializer(context.threadInitializer);
    context.threadInitializer->threadStarted(2);

    // qrand() is what the library's random identity is drawn with, so it is seeded here.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    qsrand(static_cast<uint>(QTime::currentTime().msec()));
    QT_WARNING_POP
    QLocale::setDefault(QLocale::c());

    context.application = new BrellixApplication(context.argc, context.argv);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));

    context.parser.publish();
    context.application->setProperty("zul::GarbageCollection",
                                     QVariant::fromValue(static_cast<void*>(&collector)));
    QGuiApplication::setQuitOnLastWindowClosed(true);
    setApplicationIdentity(context.application);

    context.parser.configureAndParse(context.application->arguments());

    int result = 0;
    if (context.parser.isSet(QStringLiteral("version"))) {
        std::printf("%s - %s\n",
                    QGuiApplication::applicationDisplayName().toLocal8Bit().constData(),
                    QCoreApplication::applicationVersion().toLocal8Bit().constData());
        std::fflush(stdout);
    } else if (context.parser.isSet(QStringLiteral("d"))) {
        if (isDebugServerAddress(context.parser.value(QStringLiteral("d"))))
            result = context.run();
    } else {
        result = context.run();
    }

    delete context.application;
    context.application = nullptr;
    context.threadInitializer->threadFinished(2);
    context.threadInitializer.reset();
    zul::Thread::setThreadInitializer(nullptr);

    // A main loop that ended with 0 takes the exit code a controller script set, and otherwise
    // the number of the quit reason, which tells the caller why the player ended.
    if (result == 0)
        result = processExitCode();
    if (result == 0)
        result = zulAssignments::Midi::ScriptRoot::scriptExitCode();
    if (result == 0)
        result = static_cast<int>(currentQuitReason());
    // A worker left running at shutdown would be waited for again by the destructors of the
    // process (the thread pools'): the state is saved, so the process ends here.
    if (const int left = zul::ShutdownWaits::workersLeftRunning()) {
        qCCritical(lcBrellix) << "Ending with" << left << "worker(s) left running";
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(result);
    }
    return result;
}
