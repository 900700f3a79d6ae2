#include "app/BrellixGUI.h"

#include "network/exchange/HostModel.h"

#include "app/AbstractDeck.h"
#include "app/AppResources.h"
#include "app/ApplicationProperties.h"
#include "didiro/core/BrellixDidiro.h"
#include "didiro/mixer/RecorderControl.h"
#include "didiro/mixer/RecordingViewStateController.h"
#include "didiro/padmodels/ZidedaZizModel.h"
#include "app/BrellixFileIconProvider.h"
#include "app/BrellixImageProvider.h"
#include "app/BrellixLocalization.h"
#include "app/BrellixQmlTypes.h"
#include "app/BrellixScheme.h"
#include "app/BrellixScriptRoot.h"
#include "app/BrellixSkin.h"
#include "app/BrellixViews.h"
#include "app/CommandLineArgumentParser.h"
#include "didiro/Configuration.h"
#include "app/Decks.h"
#include "app/DoubleLayeredDeck.h"
#include "app/FrameIntervalHook.h"
#include "devices/PowerStatusMonitorPrivate.h"
#include "app/QmlConstants.h"
#include "app/SingleLayeredDeck.h"
#include "app/StreamingImageProvider.h"
#include "platform/PlatformPaths.h"
#include "statemap/io/StateDeSerializer.h"
#include "statemap/io/StateSerializer.h"
#include "didiro/deck/TrackDeckControl.h"
#include "didiro/deckcontrol/DeckControl.h"
#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"
#include "tables/ShellConstants.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <string>

namespace {

const char* const kGuiStateFileName = "BrellixGuiState.json";
const char* const kDevicesPath = "/Client/Librarian/DevicesController/Devices";
const char* const kMidiDevicesPath = "/Client/Assignments/MidiDevices";
constexpr int kUiLoadingTimeLimit = 16777216;
constexpr int kEcoFrameInterval = 33;

// Messages that are never shown nor collected.
const char* const kIgnoredMessages[] = {
    "Unsupported image format",
    "TLS initialization failed",
    "- server replied: Not Found",
    "Image: Network access is disabled",
};

// Fonts of units that are neither player nor console.
const char* const kFonts[] = {
    ":/Helvetica-LT-Condensed-Medium",
    ":/Helvetica-LT-Condensed-Bold",
    ":/Helvetica-Neue-UltraLight",
    ":/NimbusSanD-Medium",
    ":/NimbusSanD-Bold",
    ":/NimbusSanDBlaCon",
    ":/NimbusSanDExt",
    ":/NimbusSanDBla",
    ":/Roboto-Light",
    ":/Roboto-Regular",
    ":/Roboto-Medium",
    ":/Oswald-Regular",
};

bool twoStateOf(const zul::refptr<Property>& property)
{
    auto t =
        property ? property->translatorAs<TwoStateTranslator>() : zul::refptr<TwoStateTranslator>();
    return t && t->state();
}

void setTwoState(const zul::refptr<Property>& property, bool value)
{
    if (auto t = property ? property->translatorAs<TwoStateTranslator>()
                          : zul::refptr<TwoStateTranslator>())
        t->setState(value);
}

void setText(const zul::refptr<Property>& property, const QString& text)
{
    if (auto t =
            property ? property->translatorAs<StringTranslator>() : zul::refptr<StringTranslator>())
        t->setString(text);
}

QString textOf(const zul::refptr<Property>& property)
{
    auto t =
        property ? property->translatorAs<StringTranslator>() : zul::refptr<StringTranslator>();
    return t ? t->string() : QString();
}

int entriesOf(Property* property)
{
    auto t = property ? property->translatorAs<StringListTranslator>()
                      : zul::refptr<StringListTranslator>();
    return t ? t->numEntries() : 0;
}

} // namespace

BrellixGUI::BrellixGUI(StateMap* stateMap, LibrarianController* librarianController,
                       JobController* jobController, QObject* versionObserver,
                       BrellixDidiro* didiro, std::shared_ptr<librarian::Librarian> library,
                       zul::refptr<zulNetworkExchange::AbstractNetwork>* network)
    : BrellixQuickView(), StateNode(nullptr, "GUI", stateMap, 0), m_powerStatusControl(this)
{
    registerAppResources();
    registerBrellixQmlTypes();
    StateMap* map = stateMap;

    // Child nodes: localization, skin with its schemes and its selection.
    m_localization = zul::refptr<BrellixLocalization>(new BrellixLocalization(this, map));
    m_skin = zul::refptr<BrellixSkin>(new BrellixSkin(this, map));
    m_skin->createSelectProperty();

    m_didiro = zul::refptr<BrellixDidiro>(didiro);
    m_library = std::move(library);
    m_librarianController = librarianController;

    m_accessAllAreas = CommandLineArgumentParser::isOptionSet(QStringLiteral("aaa"));
    m_tooltipsEnabled = false;
    m_tooltipItem = nullptr;
    m_ecoModeOption = CommandLineArgumentParser::isOptionSet(QStringLiteral("ecoMode"));

    if (!CommandLineArgumentParser::isOptionSet(QStringLiteral("forceEnableShortcuts"))) {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->installEventFilter(&m_shortcutFilter);
    }

    m_numberOfDecks = static_cast<int>(Configuration::numberOfDecks(map));
    // The other units for the user interface, when this unit has a network.
    if (network && *network)
        m_hostModel = new zulNetworkExchange::HostModel(*network);

    connect(engine(), &QQmlEngine::warnings, this,
            static_cast<void (BrellixGUI::*)(QList<QQmlError>)>(&BrellixGUI::onQmlError));
    connect(m_skin.get(), &BrellixSkin::skinChanged, this, &BrellixGUI::loadBrellixUI);
    connect(this, &BrellixGUI::toggleFullScreen, this, &BrellixQuickView::toggleFullScreenMode);
    connect(this, &BrellixQuickView::isFullScreenChanged, this, &BrellixGUI::onIsFullScreenChanged);

    // The GUI state file restores the registered properties created from here on.
    const QString statePath = guiStateFilePath();
    if (map && !statePath.isEmpty()) {
        auto* reader = new StateDeSerializer(zul::refptr<StateMap>(map), applicationVersion());
        zul::refptr<StateDeSerializerBase> keep(reader);
        reader->setDocument(reader->readJsonFile(statePath));
        m_guiState = keep;
        map->setDeSerializer(keep);
    }

    m_views = zul::refptr<BrellixViews>(new BrellixViews(this, map));

    const bool playerOrConsole = Configuration::isPlayerOrConsole(map);
    if (playerOrConsole) {
        createDeckNodes();
        const QStringList styles{QStringLiteral("Default"), QStringLiteral("Comfortable")};
        const int style = std::max(
            0, static_cast<int>(styles.indexOf(
                   map ? map->getValue("/Configuration/DefaultSongListLayoutStyle").toString()
                       : QString())));
        createProperty("SongListLayoutStyle", State::makeStringList(style, style, styles, false),
                       Persistent);
    } else {
        for (const char* font : kFonts)
            QFontDatabase::addApplicationFont(QString::fromLatin1(font));
    }

    m_scripted = zul::refptr<RefcountedStateNode>(new RefcountedStateNode(this, "Scripted", map));
    addChild(m_scripted.get());

    if (map) {
        for (int n = 1; n <= m_numberOfDecks; ++n) {
            zul::refptr<Property> trackData(
                map->getProperty("/Didiro/Deck" + std::to_string(n) + "/Track/TrackData"));
            m_trackDataProperties.push_back(trackData);
            trackData->addObserver(this);
        }
    }

    createGuiProperties();
    installImageProviders();

    m_scriptRoot = zul::refptr<BrellixScriptRoot>(
        new BrellixScriptRoot(map, this, m_didiro ? m_didiro->trackDataFactory.get() : nullptr));
    QQmlContext* context = rootContext();
    context->setContextProperty(QStringLiteral("Brellix"), m_scriptRoot.get());
    context->setContextProperty(QStringLiteral("BrellixGUI"), this);
    bool rotationOk = false;
    const int rotation = qEnvironmentVariable("Zul_SCREEN_ROTATION").toInt(&rotationOk);
    context->setContextProperty(QStringLiteral("ScreenRotation"), rotationOk ? rotation : 0);
    setQmlConstants(context, playerOrConsole);

    m_dialogFolder = QSettings().value(QStringLiteral("DialogFolder"), QDir::homePath()).toString();

    for (int n = 1; n <= m_numberOfDecks; ++n) {
        for (const char* name : {"TrackDeckEditBPM", "TrackDeckEditLoopIn", "TrackDeckEditLoopOut",
                                 "ShowCueEdit", "ShowKeyChangeBar"}) {
            createProperty(name + std::to_string(n),
                           State::makeTwoState(false, false, "Invisible", "Visible", false), 0);
        }
    }

    m_scriptRoot->setPowerStatusControl(&m_powerStatusControl);
    emit m_scriptRoot->powerStatusControlChanged();
    // The update checker is added with the network services.
    m_scriptRoot->setLibrarianController(librarianController);
    m_scriptRoot->setJobController(jobController);
    m_scriptRoot->setNetworkApplicationVersionObserver(versionObserver);
    // The recording view runs the main mix recorder ("/Didiro/Mixer/Main/Recorder").
    if (Configuration::hasRecorder(map)) {
        RecorderControl* recorder = nullptr;
        zul::INode* mixer = m_didiro ? m_didiro->child("Mixer") : nullptr;
        zul::INode* main = mixer ? mixer->child("Main") : nullptr;
        if (main)
            recorder = dynamic_cast<RecorderControl*>(main->child("Recorder"));
        m_scriptRoot->setRecordingViewController(new RecordingViewStateController(recorder));
    }

    // While a state reader is attached the state map tells no observer about changes, so the GUI
    // state is attached only while properties that it restores are created.
    detachGuiState();
}

void BrellixGUI::detachGuiState()
{
    zul::refptr<StateMap> map = stateMap();
    if (map && m_guiState && map->deSerializer().get() == m_guiState.get())
        map->setDeSerializer(zul::refptr<StateDeSerializerBase>());
}

void BrellixGUI::withGuiState(const std::function<void()>& create)
{
    zul::refptr<StateMap> map = stateMap();
    const bool attach = map && m_guiState && !map->hasDeSerializer();
    if (attach)
        map->setDeSerializer(m_guiState);
    create();
    if (attach)
        detachGuiState();
}

bool BrellixGUI::saveState()
{
    zul::refptr<StateMap> map = stateMap();
    const QString statePath = guiStateFilePath();
    if (!map || statePath.isEmpty())
        return false;
    StateSerializer writer(map, nullptr);
    if (writer.writeFile(statePath, {QString::fromStdString(getPath() + "/")},
                         applicationVersion()))
        return true;
    qCCritical(lcBrellixGui) << "The GUI state could not be written to" << statePath
                             << "- the screen's settings of this session are lost";
    return false;
}

BrellixGUI::~BrellixGUI()
{
    saveState();
    setSource(QUrl());
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(&m_shortcutFilter);
    m_localization.reset();
    m_views.reset();
    m_skin.reset();
    m_scriptRoot.reset();
    for (const zul::refptr<Property>& p : m_trackDataProperties)
        p->removeObserver(this);
    if (m_midiDevices)
        m_midiDevices->removeObserver(this);
    if (m_quit)
        m_quit->removeObserver(this);
}

QString BrellixGUI::guiStateFilePath() const
{
    zul::refptr<StateMap> map = stateMap();
    if (!map)
        return QString();
    const QString folder = map->getValue("/Client/Locations/StatePath").toString();
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(QString::fromLatin1(kGuiStateFileName));
}

zul::refptr<Property> BrellixGUI::createTwoState(const char* name, const char* offText,
                                                 const char* onText, bool value, bool observe,
                                                 bool persistent)
{
    return createProperty(name, State::makeTwoState(value, value, offText, onText, false),
                          (observe ? int(Observe) : 0) | (persistent ? int(Persistent) : 0));
}

void BrellixGUI::createGuiProperties()
{
    zul::refptr<StateMap> map = stateMap();
    m_ecoMode = createTwoState("EcoMode", "Off", "On", false, true, true);
    stateChanged(m_ecoMode.get());
    m_showDeckAssignment = createTwoState("ShowDeckAssignment", "No", "Yes", true, true, true);
    m_learnMode = createTwoState("LearnMode", "Disabled", "Enabled", false, false, false);
    if (map) {
        m_midiDevices = zul::refptr<Property>(map->getProperty(kMidiDevicesPath));
        m_midiDevices->addObserver(this);
    }
    m_tooltipMode = createTwoState("TooltipMode", "Disabled", "Enabled", true, true, true);
    m_forceTooltips = createTwoState("ForceTooltips", "No", "Yes", false, true, true);
    m_tooltipsEnabled = twoStateOf(m_tooltipMode);
    m_showTrackInfo = createTwoState("ShowTrackInfo", "Visible", "Invisible", false, false, false);
    m_showPreferences =
        createTwoState("ShowPreferences", "Visible", "Invisible", false, false, false);
    m_showAbout = createTwoState("ShowAbout", "Visible", "Invisible", false, false, false);
    m_showQuickPreferences =
        createTwoState("ShowQuickPreferences", "Visible", "Invisible", false, false, false);
    m_showDeviceView = createTwoState("ShowDeviceView", "Visible", "Hidden", true, false, true);
    m_showPrepareArea = createTwoState("ShowPrepareArea", "Visible", "Hidden", true, false, true);
    m_showFilterBoxes = createTwoState("ShowFilterBoxes", "No", "Yes", true, false, true);
    m_showBrowseView = createTwoState("ShowBrowseView", "Hide", "Show", false, false, false);
    m_showWifiView = createTwoState("ShowWifiView", "No", "Yes", true, false, true);
    m_showWifiLogin = createTwoState("ShowWifiLogin", "No", "Yes", true, false, true);
    m_showStreamingView = createTwoState("ShowStreamingView", "Hide", "Show", false, false, false);
    if (Configuration::flag(map.get(), "HasMainMenu"))
        createTwoState("ShowMainMenu", "Hide", "Show", false, false, false);
    if (Configuration::isLT05(map.get()) || Configuration::isLT09(map.get()) ||
        Configuration::isQB31(map.get())) {
        createProperty("MainViewLayouts",
                       State::makeStringList(0, 0,
                                             {QStringLiteral("VerticalWaveforms"),
                                              QStringLiteral("HorizontalWaveforms")},
                                             false),
                       Persistent);
        rootContext()->setContextProperty(QStringLiteral("MainViewLayoutsVerticalWaveforms"),
                                          QStringLiteral("VerticalWaveforms"));
        rootContext()->setContextProperty(QStringLiteral("MainViewLayoutsHorizontalWaveforms"),
                                          QStringLiteral("HorizontalWaveforms"));
    }
    createTwoState("SongEditMode", "No", "Yes", false, true, false);
    m_ejectDatabaseSource =
        createTwoState("EjectDatabaseSource", "Visible", "Invisible", false, false, false);
    m_askToLoadProfile =
        createProperty("AskToLoadProfile", State::makeActionTrigger("Idle", "Trigger"), 0);
    m_finishedLoadingProfile =
        createProperty("FinshedLoadingProfile", State::makeActionTrigger("", ""), 0);
    m_qmlWarnings = createProperty("QmlWarnings", State::createEmptyString(), 0);
    if (map)
        m_devices = zul::refptr<Property>(map->getProperty(kDevicesPath));
    m_selectDatabaseSource = createTwoState("SelectDatabaseSource", "Visible", "Invisible",
                                            entriesOf(m_devices.get()) != 1, true, false);
    m_recordingView = createTwoState("RecordingView", "Visible", "Invisible", false, true, false);
    m_showGigTimer = createTwoState("ShowGigTimer", "Visible", "Invisible", false, false, false);
    m_loopRegionDragMode =
        createTwoState("LoopRegionDragMode", "Visible", "Invisible", false, true, false);
    m_uiLoadingTime = createProperty(
        "UILoadingTime",
        State::createIntegerWithValue(0, -kUiLoadingTimeLimit, kUiLoadingTimeLimit), 0);
    m_fullScreenActive =
        createTwoState("FullScreenActive", "No", "Yes",
                       Configuration::flag(map.get(), "LaunchFullScreen"), true, true);
    m_showFirmwareUpdateAvailable =
        createProperty("ShowFirmwareUpdateAvailable", State::makeActionTrigger("", ""), 0);
    createProperty("ShowRemoteDeckPicker", State::makeActionTrigger("", ""), 0);
}

void BrellixGUI::createDeckNodes()
{
    zul::refptr<StateMap> map = stateMap();
    m_decks = zul::refptr<Decks>(new Decks(this, map.get()));
    const int n = m_numberOfDecks;
    const bool layers = Configuration::hasDeckLayers(map.get());
    auto nodeName = [n, layers](int i) -> std::string {
        if (n == 1 || (n == 2 && layers))
            return "Deck";
        return (i % 2 == 1) ? "DeckLeft" : "DeckRight";
    };
    if (layers) {
        for (int i = 1; i <= n / 2; ++i) {
            zul::refptr<DoubleLayeredDeck> deck(
                new DoubleLayeredDeck(m_decks.get(), nodeName(i), map.get(), i, i + n / 2));
            deck->observeLayerB();
            m_decks->addChild(deck.get());
            m_decks->addDeck(deck.get());
        }
    } else {
        for (int i = 1; i <= n; ++i) {
            zul::refptr<SingleLayeredDeck> deck(
                new SingleLayeredDeck(m_decks.get(), nodeName(i), map.get(), i));
            m_decks->addChild(deck.get());
            m_decks->addDeck(deck.get());
        }
    }
    m_decks->updateAll();
}

void BrellixGUI::installImageProviders()
{
    // The streaming image folder starts empty.
    const QString imagesPath = StreamingImageProvider::imagesPath();
    QDir images(imagesPath);
    if (images.exists()) {
        for (const QString& file : images.entryList(QDir::Files))
            images.remove(file);
    } else {
        QDir().mkpath(imagesPath);
    }

    const std::pair<QString, QQmlImageProviderBase*> providers[] = {
        {QStringLiteral("brellix"), new BrellixImageProvider(m_library)},
        {QStringLiteral("icon"), new BrellixFileIconProvider},
        {QStringLiteral("streaming"), new StreamingImageProvider},
    };
    for (const auto& entry : providers) {
        if (m_imageProviders.contains(entry.first))
            delete entry.second;
        else
            m_imageProviders.insert(entry.first, entry.second);
    }
    for (auto it = m_imageProviders.constBegin(); it != m_imageProviders.constEnd(); ++it) {
        if (engine()->imageProvider(it.key()) != it.value())
            engine()->addImageProvider(it.key(), it.value());
    }
}

bool BrellixGUI::setUpContextObjects()
{
    zul::refptr<StateMap> map = stateMap();
    if (m_quit)
        m_quit->removeObserver(this);
    m_quit.reset();
    if (map) {
        m_quit = zul::refptr<Property>(map->getProperty("/Client/Quit"));
        m_quit->addObserver(this);
    }
    if (Configuration::isZidedaZiz(map.get())) {
        static const bool registered = (ZidedaZizModel::registerQmlTypes(), true);
        Q_UNUSED(registered)
        // The QML moves to the new model before the one it replaces goes.
        auto model = std::make_unique<ZidedaZizModel>(map.get());
        rootContext()->setContextProperty(QStringLiteral("ZidedaZizModel"), model.get());
        m_zidedaZizModel = std::move(model);
    }
    return true;
}

QUrl BrellixGUI::mainQmlUrl() const
{
    return m_skin ? m_skin->mainQmlUrl() : QUrl();
}

// ---- Loading
// -------------------------------------------------------------------------------------

void BrellixGUI::loadBrellixUI()
{
    loadQml(mainQmlUrl());
}

void BrellixGUI::loadQml(const QUrl& url)
{
    if (m_accessAllAreas && source() == tables::qmlErrorView())
        m_qmlErrorString.clear();
    setText(m_qmlWarnings, QString());
    if (!source().isEmpty()) {
        // A view that shows something is emptied first, by the reload.
        m_pendingUrl = url;
        QTimer::singleShot(1, this, &BrellixGUI::reloadQml);
        return;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    if (m_tooltipItem) {
        m_tooltipItem = nullptr;
        emit tooltipItemChanged();
    }
    setSource(url);
    if (m_accessAllAreas && !errors().isEmpty())
        onQmlError(errors(), true);
    // The library facade's device search starts here once the library controllers exist.

    setTitle(QCoreApplication::instance()
                 ? QCoreApplication::instance()->property("ApplicationDisplayName").toString()
                 : QString());
    const QRect centred = centredGeometry();
    QSettings settings;
    const bool stored = settings.contains(QStringLiteral("Geometry"));
    QRect g = centred;
    if (stored) {
        // A stored value that is no usable rectangle is left alone.
        const QRect saved = settings.value(QStringLiteral("Geometry")).toRect();
        if (saved.isValid())
            g = saved;
        else
            qCWarning(lcBrellixGui)
                << "Stored window geometry ignored:" << settings.value(QStringLiteral("Geometry"));
    }
    if (stored || !centred.isNull()) {
        m_geometryHistory.append({g, windowStates()});
        setGeometry(g);
    }
    QTimer::singleShot(1, this, [this] { setupWindowState(); });
    show();
    if (auto t = m_uiLoadingTime ? m_uiLoadingTime->translatorAs<IntegerTranslator>()
                                 : zul::refptr<IntegerTranslator>()) {
        t->setUnnormalized(
            static_cast<int>(std::min<qint64>(elapsed.elapsed(), kUiLoadingTimeLimit)));
    }
}

void BrellixGUI::reloadQml()
{
    QUrl url = m_pendingUrl;
    m_pendingUrl.clear();
    if (url.isEmpty())
        url = (m_accessAllAreas && !m_qmlErrorString.isEmpty()) ? tables::qmlErrorView()
                                                                : mainQmlUrl();
    setSource(QUrl());
    engine()->clearComponentCache();
    loadQml(url);
}

void BrellixGUI::onQmlError(QList<QQmlError> errors)
{
    onQmlError(errors, false);
}

void BrellixGUI::onQmlError(const QList<QQmlError>& errors, bool fatal)
{
    QString warnings = textOf(m_qmlWarnings);
    QString errorText;
    m_qmlErrorString.clear();
    for (const QQmlError& error : errors) {
        QString text;
        QDebug(&text) << error;
        bool ignored = false;
        for (const char* message : kIgnoredMessages)
            ignored = ignored || text.contains(QLatin1String(message));
        if (ignored)
            continue;
        // Critical and fatal messages are serious; warnings, information and debug output are not.
        const QtMsgType type = error.messageType();
        const bool serious = fatal || type == QtCriticalMsg || type == QtFatalMsg;
        (serious ? errorText : warnings) += text + QLatin1Char('\n');
    }
    if (!errorText.isEmpty()) {
        errorText.chop(1);
        m_qmlErrorString = warnings + errorText;
        loadQml(tables::qmlErrorView());
    } else if (!warnings.isEmpty() && m_accessAllAreas) {
        warnings.chop(1);
        setText(m_qmlWarnings, warnings);
    } else {
        setText(m_qmlWarnings, QString());
    }
}

QString BrellixGUI::qmlErrorString()
{
    return m_qmlErrorString;
}

// ---- Tooltips
// ------------------------------------------------------------------------------------

QQuickItem* BrellixGUI::getTooltipItem()
{
    return m_tooltipItem;
}

void BrellixGUI::setTooltipItem(QQuickItem* item)
{
    if (item == m_tooltipItem)
        return;
    m_tooltipItem = item;
    emit tooltipItemChanged();
}

void BrellixGUI::updateTooltipUnderCursor()
{
    setTooltipItem(findTooltipItem(contentItem(), mapFromGlobal(QCursor::pos())));
}

zulNetworkExchange::HostModel* BrellixGUI::getHostModel()
{
    return m_hostModel.get();
}

// ---- Run-time behaviour
// --------------------------------------------------------------------------

void BrellixGUI::stateChanged(Property* property)
{
    if (!property)
        return;
    // A change a hardware controller reports as no change of value is ignored.
    if (zul::refptr<Translator> translator = property->translator()) {
        if (auto* controlled = dynamic_cast<ExternalControllerTranslator*>(translator.get())) {
            if (controlled->lastChangeType() > 4)
                return;
        }
    }
    if (m_ecoMode && property == m_ecoMode.get()) {
        m_frameInterval = (m_ecoModeOption || twoStateOf(m_ecoMode)) ? kEcoFrameInterval : -1;
        qsgSetFrameInterval(m_frameInterval);
        qCDebug(lcBrellixGui) << "Frame interval" << m_frameInterval;
        return;
    }
    if (m_quit && property == m_quit.get()) {
        if (!twoStateOf(m_quit))
            return;
        saveGeometry();
        saveWindowState();
        QCoreApplication* app = QCoreApplication::instance();
        qCDebug(lcBrellixGui) << "Starting quit timer: " << QThread::currentThread()
                              << (app ? app->thread() : nullptr);
        if (app && QThread::currentThread() != app->thread())
            qCWarning(lcBrellixGui) << "Quit was called from thread other then main thread!";
        // A timer runs only on a thread with an event loop (a controller script's thread has
        // none): it is started on the application's thread.
        if (app) {
            QMetaObject::invokeMethod(
                app, [app] { QTimer::singleShot(250, app, [] { QCoreApplication::quit(); }); });
        }
        return;
    }
    if ((m_tooltipMode && property == m_tooltipMode.get()) ||
        (m_forceTooltips && property == m_forceTooltips.get())) {
        m_tooltipsEnabled = twoStateOf(m_tooltipMode) || twoStateOf(m_forceTooltips);
        if (m_tooltipsEnabled) {
            updateTooltipUnderCursor();
        } else if (m_tooltipItem) {
            m_tooltipItem = nullptr;
            emit tooltipItemChanged();
        }
        return;
    }
    if (m_fullScreenActive && property == m_fullScreenActive.get()) {
        emit toggleFullScreen(twoStateOf(m_fullScreenActive));
        return;
    }
    if (m_midiDevices && property == m_midiDevices.get()) {
        const int devices = entriesOf(m_midiDevices.get());
        if (auto learn = m_learnMode ? m_learnMode->translatorAs<TwoStateTranslator>()
                                     : zul::refptr<TwoStateTranslator>()) {
            learn->setEditable(devices > 0);
            if (devices <= 0)
                learn->setState(false);
        }
        return;
    }
    for (int i = 0; i < int(m_trackDataProperties.size()) && i < 4; ++i) {
        if (property != m_trackDataProperties[size_t(i)].get())
            continue;
        // Decks load on other threads: QML hears of the new track data on its own thread.
        if (QThread::currentThread() == thread())
            passTrackData(i);
        else
            QMetaObject::invokeMethod(
                this, [this, i] { passTrackData(i); }, Qt::QueuedConnection);
        return;
    }
}

void BrellixGUI::passTrackData(int index)
{
    if (!m_didiro || !m_scriptRoot || index < 0 || index >= 4 ||
        size_t(index) >= m_didiro->deckControls.size() || !m_didiro->deckControls[size_t(index)])
        return;
    const zul::refptr<TrackDeckControl> control =
        m_didiro->deckControls[size_t(index)]->getTrackDeckControl();
    if (!control)
        return;
    const zul::refptr<ITrackData> trackData = control->trackData();
    m_scriptRoot->setTrackData(index, trackData.get());
}

bool BrellixGUI::event(QEvent* event)
{
    if (event->type() == QEvent::Close && m_quit && !twoStateOf(m_quit)) {
        event->ignore();
        setTwoState(m_quit, true);
        return true;
    }
    return BrellixQuickView::event(event);
}

void BrellixGUI::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (event->key() == Qt::Key_R) {
        if (modifiers == Qt::ControlModifier && m_accessAllAreas) {
            saveGeometry();
            saveWindowState();
            loadBrellixUI();
            event->accept();
            return;
        }
        if (modifiers.testFlag(Qt::ControlModifier) && modifiers.testFlag(Qt::ShiftModifier)) {
            engine()->clearComponentCache();
            event->accept();
            return;
        }
    }
    BrellixQuickView::keyPressEvent(event);
    if (event->isAccepted())
        return;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: emit activeFocusAreaForceActiveFocus(); break;
    default:
        // Modifier keys alone, and every other key, do nothing further.
        break;
    }
}

void BrellixGUI::keyReleaseEvent(QKeyEvent* event)
{
    BrellixQuickView::keyReleaseEvent(event);
}

void BrellixGUI::mouseMoveEvent(QMouseEvent* event)
{
    if (m_tooltipsEnabled && event->buttons() == Qt::NoButton)
        setTooltipItem(findTooltipItem(contentItem(), event->windowPos()));
    BrellixQuickView::mouseMoveEvent(event);
}

QQuickItem* BrellixGUI::findTooltipItem(QQuickItem* item, const QPointF& scenePoint)
{
    if (!item)
        return nullptr;
    QQuickItem* candidate = nullptr;
    for (QQuickItem* child : item->childItems()) {
        if (!child->isVisible() || !child->contains(child->mapFromScene(scenePoint)))
            continue;
        if (child->property("ignoreChildTooltips").toBool())
            continue;
        if (QQuickItem* found = findTooltipItem(child, scenePoint))
            return found;
        if (child->objectName() == QLatin1String("Tooltip"))
            candidate = child;
    }
    return candidate;
}

void BrellixGUI::onToggleFullScreen(bool fullScreen)
{
    toggleFullScreenMode(fullScreen);
}

void BrellixGUI::onIsFullScreenChanged()
{
    if (m_fullScreenActive && twoStateOf(m_fullScreenActive) != isFullScreen())
        setTwoState(m_fullScreenActive, isFullScreen());
}

void BrellixGUI::onWindowStateChanged(Qt::WindowState newState)
{
    const Qt::WindowStates next(newState);
    const Qt::WindowStates last = m_lastSeenWindowState;
    const auto isFull = [](Qt::WindowStates s) {
        return s == Qt::WindowStates(Qt::WindowFullScreen);
    };
    const auto isNormal = [](Qt::WindowStates s) {
        return s == Qt::WindowStates(Qt::WindowNoState);
    };
    if (isFull(next) || isFull(last))
        emit isFullScreenChanged();
    if (next == last)
        return;
    if (isFull(next) && isNormal(last)) {
        for (int i = 0; i < 2; ++i) {
            if (m_geometryHistory.size() >= 2)
                m_geometryHistory.removeLast();
        }
        m_lastSeenWindowState = next;
        return;
    }
    if (!isNormal(last)) {
        while (!m_geometryHistory.isEmpty() && m_geometryHistory.last().state == last)
            m_geometryHistory.removeLast();
    }
    if (isNormal(next) && !m_geometryHistory.isEmpty())
        m_geometryHistory = {m_geometryHistory.last()};
    m_lastSeenWindowState = next;
}

void BrellixGUI::saveGeometry()
{
    QSettings settings;
    const Qt::WindowStates states = windowStates();
    if ((states & (Qt::WindowMaximized | Qt::WindowFullScreen)) && !m_geometryHistory.isEmpty())
        settings.setValue(QStringLiteral("Geometry"), m_geometryHistory.last().geometry);
    else
        settings.setValue(QStringLiteral("Geometry"), geometry());
}

void BrellixGUI::saveWindowState()
{
    QSettings().setValue(QStringLiteral("WindowState"), static_cast<int>(windowStates()));
}

void BrellixGUI::idle()
{
    readPowerStatus();
    ++m_idleCalls;
}

void BrellixGUI::readPowerStatus()
{
    m_powerStatusControl.monitor()->d()->pollOnIdleTick();
}
