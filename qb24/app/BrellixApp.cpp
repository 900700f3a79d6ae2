#include "app/BrellixApp.h"

#include "app/ApplicationProperties.h"
#include "app/DebugController.h"
#include "app/BrellixClient.h"
#include "app/BrellixGUI.h"
#include "app/BrellixSplashScreen.h"
#include "app/CommandLineArgumentParser.h"
#include "didiro/Configuration.h"
#include "app/HostInterface.h"
#include "app/JobController.h"
#include "app/LibraryImportControllers.h"
#include "devices/MixerSimulator.h"
#include "devices/zulDeviceHotPlugger.h"
#include "devices/zulDeviceHotPluggerPrivate.h"
#include "app/ProgressManager.h"
#include "app/PropertyConsole.h"
#include "app/QuitReasons.h"
#include "app/SerialThreadPool.h"
#include "app/ShellLogSinks.h"
#include "statemap/base/weakptr.h"
#include "statemap/bridges/FreezeDetectorController.h"
#include "statemap/io/ConfigurationText.h"
#include "network/discoverer/Discoverer.h"
#include "network/exchange/Network.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/State.h"
#include "statemap/translators/ActionTriggerTranslator.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "tables/LoggingCategories.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QWindow>
#include <QThread>
#include <QThreadPool>

#include <atomic>

namespace {

// The largest number of directory sockets seen so far.
std::atomic<int> g_largestDirectorySockets{0};

constexpr int kIdleIntervalMs = 40;
constexpr int kNetworkWaitRounds = 10;
constexpr int kNetworkWaitMs = 500;

bool twoStateOf(StateMap* map, const char* path)
{
    zul::refptr<Property> property = map ? map->findProperty(path) : zul::refptr<Property>();
    zul::refptr<TwoStateTranslator> twoState =
        property ? property->translatorAs<TwoStateTranslator>() : zul::refptr<TwoStateTranslator>();
    return twoState && twoState->state();
}

// Windows off screen have no stacking order to change.
void raiseWindow(QWindow* window)
{
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        window->raise();
}

} // namespace

BrellixApp::BrellixApp() : QObject(nullptr) {}

QString BrellixApp::deviceConfigurationFile()
{
    if (!CommandLineArgumentParser::isOptionSet(QStringLiteral("configuration")))
        return QStringLiteral(":/Configuration.txt");
    const QString value = CommandLineArgumentParser::optionValue(QStringLiteral("configuration"));
    // A name is looked up beside the program; a value with a separator names the file itself.
    if (value.contains(QLatin1Char('/')))
        return value;
    return QDir::cleanPath(QCoreApplication::applicationDirPath()) +
           QStringLiteral("/Configurations/%1.txt").arg(value);
}

void BrellixApp::report(const char* text, float value)
{
    if (m_progress)
        m_progress->setProgress(
            QCoreApplication::translate("BrellixApp", text, "Splash screen progress message"),
            value);
}

void BrellixApp::createProbes()
{
    zulFreezeDetector::Controller* detector = zulFreezeDetector::Controller::instance();
    m_mainProbe = detector->createTimerProbe(QStringLiteral("Main"));
    if (CommandLineArgumentParser::isOptionSet(QStringLiteral("freezeCheckThreadPools"))) {
        m_asyncSingleProbe =
            detector->createThreadPoolProbe(QStringLiteral("AsyncSingleProbe"), serialThreadPool());
        m_mainThreadPoolProbe = detector->createThreadPoolProbe(
            QStringLiteral("MainThreadPoolProbe"), QThreadPool::globalInstance());
    }
}

void BrellixApp::setUp()
{
    // B1: the translator factory and the one state map; this thread is its idle thread.
    m_stateMap = new BrellixStateMap(new BrellixTranslatorFactory);
    m_stateMap->setIdleThread(QThread::currentThreadId());
    StateMap* map = m_stateMap.get();

    // B2: the device configuration.
    if (!loadConfigurationText(deviceConfigurationFile(), map, QString()))
        qFatal("Configuration file could not be loaded");

    // B3: with "aaa" the logging categories can be switched through "/Debug/...".
    if (CommandLineArgumentParser::isOptionSet(QStringLiteral("aaa")))
        m_debugController = new DebugController(map);

    // B4
    if (CommandLineArgumentParser::isOptionSet(QStringLiteral("dumpBigLog"))) {
        qCritical() << "Dumping big 16 MB log file";
        const QString line = QStringLiteral("tutae").repeated(1024);
        for (int block = 0; block < 16; ++block) {
            for (int i = 0; i < 204; ++i)
                qCritical().noquote() << line;
        }
    }

    // B5: unit discovery and the network exchange.
    setUpNetwork();

    // B6
    m_jobController = new JobController(map);

    // B7: the progress sink (the splash screen when the configuration wants one).
    if (Configuration::flag(map, "SplashScreen") &&
        !CommandLineArgumentParser::isOptionSet(QStringLiteral("noSplashScreen")))
        m_progress = new BrellixSplashScreen;
    else
        m_progress = new ProgressManager;

    // B8
    startNetwork();

    // B9, B10: folders and files.
    addFolderPaths(m_pathTable, appUserFileFolder(), QCoreApplication::organizationName(),
                   Configuration::isPlayerOrConsole(map));
    report("Initializing File System", 0.1f);
    // The packed-resource file system ("vfs:" paths) plugs in here.
    m_pathTable[kKnownDeviceListKey] =
        knownDeviceListPath(Configuration::name(map)).toUtf8().toStdString();

    // B11, B12: the device host.
    report("Creating Host", 0.2f);
    m_host = HostInterface::create(m_pathTable, map);
    report("Initializing Host", 0.3f);
    if (m_host)
        m_host->init(applicationVersion());

    // B13 - B15: the client and the didiro.
    report("Creating Client", 0.4f);
    zul::refptr<BrellixClient> client(
        new BrellixClient(m_host.get(), map, m_network.get(), m_jobController.get()));
    report("Initializing Client", 0.5f);
    client->init(m_progress);
    report("Initializing Didiro", 0.6f);
    client->initDidiro();

    // B16, B17: the main window and its user interface.
    report("Creating Graphical User Interface", 0.7f);
    m_gui = new BrellixGUI(map, client->librarianController(), m_jobController.get(), nullptr,
                           client->didiro(), client->librarian(), &m_network);
    m_gui->setUpContextObjects();
    report("Initializing Graphical User Interface", 0.8f);
    m_gui->loadBrellixUI();
    QCoreApplication::processEvents();
    if (!m_gui->qmlErrorString().isEmpty())
        qCWarning(lcBrellix).noquote()
            << "The user interface has QML errors:" << m_gui->qmlErrorString();
    if (m_gui->rootObject())
        qCInfo(lcBrellix).noquote() << "User interface loaded:" << m_gui->source().toString();
    // Drives the unit does not mount are announced once the user interface can show them.
    if (zulDeviceHotPlugger* plugger = client->hotPlugger())
        plugger->privatePart()->scanForUnsupportedDevices();
    report("Complete", 1.0f);

    // B19: show the window as the saved state says.
    if (!m_gui->isVisible())
        m_gui->show();
    raiseWindow(m_gui.get());
    m_gui->onToggleFullScreen(twoStateOf(map, "/GUI/FullScreenActive"));

    // B20: imports asked for during start-up may run now.
    if (LibraryImportControllers* importers = client->importControllers())
        importers->setStartupComplete();

    // B21
    if (auto* splash = dynamic_cast<BrellixSplashScreen*>(m_progress)) {
        raiseWindow(splash);
        splash->close();
    }

    // B22, B23
    client->initControllers();
    m_client = client;
    if (m_host)
        m_host->setClient(m_client.get());

    // B24
    m_idleTimer.setInterval(kIdleIntervalMs);
    connect(&m_idleTimer, &QTimer::timeout, this, &BrellixApp::idle);
    m_idleTimer.start();

    // B25
    if (CommandLineArgumentParser::isOptionSet(QStringLiteral("simulateMixer")))
        setUpMixerSimulator();

    // B26
    m_setUpComplete = true;
    qCInfo(lcBrellix) << "Start-up complete";
    PropertyConsole::createIfAsked(m_stateMap.get(), this);

    // B27
    startFreezeChecker();
    delete m_progress;
    m_progress = nullptr;
}

void BrellixApp::setUpNetwork()
{
    if (!isNetworkEnabled())
        return;
    const QCoreApplication* app = QCoreApplication::instance();
    m_discoverer = new zulDiscoverer::Discoverer(
        QCoreApplication::organizationName(), QCoreApplication::applicationName(),
        app ? app->property("Version").toString() : QString(),
        app ? app->property("ProductCode").toString() : QString());
    if (CommandLineArgumentParser::isOptionSet(QStringLiteral("discoPort")))
        m_discoverer->setDiscoveryPort(
            CommandLineArgumentParser::optionValue(QStringLiteral("discoPort")).toUShort(nullptr, 10));

    // Service id and whether its connections want low delay.
    QList<QPair<QString, bool>> services = {{QStringLiteral("StateMap"), false},
                                            {QStringLiteral("Broadcast"), true}};
    if (isSyncingOverNetworkEnabled()) {
        qCInfo(lcBrellixNetwork) << "Syncing Over Network enabled!";
        services.append({QStringLiteral("Syncing"), true});
    }
    services.append({QStringLiteral("TimeSynchronization"), true});
    services.append({QStringLiteral("BeatInfo"), true});
    if (isFileTransferEnabled()) {
        qCInfo(lcBrellixNetwork) << "Network File Transfer enabled!";
        services.append({QStringLiteral("FileTransfer"), true});
    }
    m_network = new zulNetworkExchange::Network(
        zul::refptr<zulDiscoverer::AbstractDiscoverer>(m_discoverer.get()), services);
}

void BrellixApp::startNetwork()
{
    if (!m_network)
        return;
    m_numberOfDirectorySocketsProperty =
        m_stateMap->loadState("/Network/NumberOfDirectorySockets",
                              State::createIntegerWithValue(0, -16777216, 16777216), true);
    connect(m_network.get(), &zulNetworkExchange::AbstractNetwork::numberOfDirectorySocketsChanged,
            this, &BrellixApp::onNumberOfDirectorySocketsChanged);
    // Brings up the exchange's servers on their thread, then discovery with their port.
    m_network->start();
    const QString uuid = m_discoverer->uuid().toString();
    m_networkIdProperty = m_stateMap->loadState("/Network/NetworkId", State::makeString(uuid), true);
    qCInfo(lcBrellixNetwork).noquote() << "Local UUID:" << uuid;
}

void BrellixApp::setUpMixerSimulator()
{
    m_mixerSimulator = new MixerSimulator(
        m_stateMap.get(), CommandLineArgumentParser::optionValue(QStringLiteral("simulateMixer")));
}

void BrellixApp::startFreezeChecker()
{
    zulFreezeDetector::Controller* detector = zulFreezeDetector::Controller::instance();
    const zul::weakptr<StateMap> map(m_stateMap.get());
    detector->setFreezeCallback([map](const QList<zulFreezeDetector::ProbePtr>& probes) {
        reportFrozenProbes(probes, map);
    });
    detector->start();
    if (QThread* thread = detector->checkerThread())
        thread->setPriority(QThread::TimeCriticalPriority);
}

void BrellixApp::idle()
{
    ++m_idleTicks;
    if (m_mainProbe)
        m_mainProbe->ping();
    if (m_host && m_host->hasDeviceManager())
        m_host->idle();
    if (m_client)
        m_client->idle();
    if (m_gui)
        m_gui->idle();
    if (m_idleTicks == 1) {
        qCInfo(lcBrellix) << "First idle tick";
        quitAfterStartIfAsked();
    }
}

void BrellixApp::quitAfterStartIfAsked()
{
    const QString name = qEnvironmentVariable(kQuitAfterStartVariable);
    if (name.isEmpty())
        return;
    QuitReasons::Reason reason = QuitReasons::Poweroff;
    if (!QuitReasons::fromName(name, &reason)) {
        qCWarning(lcBrellix) << "Unknown quit reason in" << kQuitAfterStartVariable << name;
        return;
    }
    requestQuit(m_stateMap.get(), reason);
}

void BrellixApp::onNumberOfDirectorySocketsChanged(int numberOfDirectorySockets)
{
    if (numberOfDirectorySockets > g_largestDirectorySockets.load()) {
        g_largestDirectorySockets.store(numberOfDirectorySockets);
        qCInfo(lcBrellixNetwork) << "Number of directory sockets changed:"
                                 << numberOfDirectorySockets;
    }
    if (!m_numberOfDirectorySocketsProperty)
        return;
    if (zul::refptr<IntegerTranslator> integer =
            m_numberOfDirectorySocketsProperty->translatorAs<IntegerTranslator>())
        integer->setUnnormalized(numberOfDirectorySockets);
}

void BrellixApp::saveDidiroState()
{
    if (!m_client || !m_client->didiro() || !m_stateMap)
        return;
    if (zul::refptr<Property> save = m_stateMap->findProperty("/Didiro/SaveState")) {
        if (zul::refptr<TwoStateTranslator> trigger = save->translatorAs<TwoStateTranslator>()) {
            trigger->setState(true);
            trigger->setState(false);
        }
    }
}

void BrellixApp::saveStateFiles()
{
    saveDidiroState();
    if (m_gui)
        m_gui->saveState();
    if (m_client)
        m_client->saveState();
}

BrellixApp::~BrellixApp()
{
    // The freeze report reads the state map; it stops before the parts go.
    zulFreezeDetector::Controller::instance()->setFreezeCallback({});
    // 0: every state file is written before anything is waited for, so that a part that does not
    // end in time loses nothing (the parts write theirs again as they go).
    saveStateFiles();
    // 1: the job controller.
    m_jobController.reset();
    // 2: the controller devices' MIDI ports and the assignments controller go here.
    // 3: the audio device.
    if (m_host)
        m_host->stopAudioDevice();
    // 4: running analyses are stopped here.
    // 5: the didiro saves its state.
    saveDidiroState();
    // 6 - 8
    m_idleTimer.stop();
    m_host.reset();
    if (m_gui)
        m_gui->hide();
    m_gui.reset();
    // 9: the packed-resource file system stops here.
    // 10: unit discovery stops: no more units come or go.
    if (m_discoverer) {
        m_discoverer->stop();
        m_discoverer.reset();
    }
    // 11 - 13
    m_client.reset();
    // The debug state is saved while the map still holds "/Debug".
    m_debugController.reset();
    m_stateMap.reset();
    m_mixerSimulator.reset();
    // 14: wait for the last holders of the network object.
    if (m_network) {
        zul::weakptr<zulNetworkExchange::AbstractNetwork> network(m_network);
        m_network.reset();
        for (int round = 0; round < kNetworkWaitRounds && !network.expired(); ++round) {
            qCDebug(lcNetwork) << "Waiting for end of network operations ...";
            QThread::msleep(kNetworkWaitMs);
        }
    }
    delete m_progress;
}
