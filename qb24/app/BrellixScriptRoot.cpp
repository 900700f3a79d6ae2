#include "app/BrellixScriptRoot.h"

#include "assignments/models/AssignmentModel.h"
#include "assignments/models/ControlModel.h"

#include "app/BrellixGUI.h"
#include "app/BrellixWidgetDialogs.h"
#include "app/BrellixWindowHandler.h"
#include "app/BrellixWindowHandlerHandle.h"
#include "app/CommandLineArgumentParser.h"
#include "app/TextAbbreviation.h"
#include "didiro/Configuration.h"
#include "didiro/deck/KeyNames.h"
#include "didiro/trackdata/ITrackDataFactory.h"
#include "devices/PowerStatusControl.h"
#include "platform/PlatformPaths.h"
#include "statemap/qml/QObjColorProperty.h"
#include "statemap/qml/QObjProperty.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/RedirectProperty.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"
#include "statemap/tree/StateNode.h"
#include "statemap/tree/Translator.h"
#include "statemap/tree/TranslatorFactory.h"
#include "tables/LoggingCategories.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHostInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlEngine>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>
#include <QWindow>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdint>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kScriptedPath = "/GUI/Scripted";
const char* const kMidiDevicesPath = "/Client/Assignments/MidiDevices";
const char* const kDialogFolderKey = "DialogFolder";

// The hardware check register: a GPIO state word of the unit's board.
constexpr off_t kHardwareRegisterBase = 0xFF7E0000;
constexpr size_t kHardwareRegisterOffset = 0x50;
constexpr size_t kHardwareMapSize = 4096;
constexpr uint kHardwareReadFailed = 0xFFFFFFFFu;
// The unit's board names itself so in its device tree; other machines have no such register.
const char* const kBoardCompatibleFile = "/proc/device-tree/compatible";
const char* const kBoardCompatibleMarker = "wm55";

// Translator types a dump leaves out (child list, ping, buffer, lock-free ring buffer).
bool isDumpSkipped(int type)
{
    return type == 6 || type == 9 || type == 20 || type == 24;
}

QString translated(const char* text)
{
    return QCoreApplication::translate("BrellixGUI", text);
}

// Text up to the first NUL byte, decoded as UTF-8.
QString utf8UpToNul(const QByteArray& bytes)
{
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
}

// The extension a filter asks for: its text from the last "." (nothing without one).
QString extensionOfFilter(const QString& filter)
{
    const int dot = filter.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : filter.mid(dot);
}

std::atomic<BrellixScriptRoot::Dialogs*> g_installedDialogs{nullptr};

} // namespace

// ---- Dialogs -----------------------------------------------------------------------------------

BrellixScriptRoot::Dialogs* BrellixScriptRoot::dialogs()
{
    if (Dialogs* installed = g_installedDialogs.load())
        return installed;
    static BrellixWidgetDialogs widgets;
    return &widgets;
}

void BrellixScriptRoot::installDialogs(Dialogs* dialogs)
{
    g_installedDialogs.store(dialogs);
}

// ---- Construction ------------------------------------------------------------------------------

BrellixScriptRoot::BrellixScriptRoot(StateMap* stateMap, BrellixGUI* mainWindow,
                                     ITrackDataFactory* trackDataFactory)
    : QObject(nullptr), m_stateMap(stateMap), m_stateMapObject(stateMap), m_mainWindow(mainWindow),
      m_trackDataFactory(trackDataFactory)
{
    if (stateMap) {
        m_midiDevices = zul::refptr<Property>(stateMap->getProperty(kMidiDevicesPath));
        // Reports the current list at once, which builds the device objects.
        m_midiDevices->addObserver(this);
    }
    setScriptRootConstructed(true);
    if (currentQuitReason() != QuitReasons::Poweroff)
        ::quitStarted();
}

BrellixScriptRoot::~BrellixScriptRoot()
{
    delete m_windowHandler;
    m_windowHandler = nullptr;
    m_midiDeviceObjects.clear();
    if (m_midiDevices)
        m_midiDevices->removeObserver(this);
    m_midiDevices.reset();
    for (zul::refptr<ITrackData>& data : m_trackData)
        data.reset();
    m_trackDataFactory.reset();
    m_properties.clear();
    m_colorProperties.clear();
}

// ---- Setters of the main window
// ------------------------------------------------------------------

void BrellixScriptRoot::setLibrarianController(LibrarianController* controller)
{
    if (controller == m_librarianController.data())
        return;
    m_librarianController = controller;
    emit librarianControllerChanged();
}

void BrellixScriptRoot::setJobController(JobController* controller)
{
    if (controller == m_jobController.data())
        return;
    m_jobController = controller;
    emit jobControllerChanged();
}

void BrellixScriptRoot::setNetworkApplicationVersionObserver(QObject* observer)
{
    if (observer == m_versionObserver.data())
        return;
    m_versionObserver = observer;
    emit networkApplicationVersionObserverChanged();
}

void BrellixScriptRoot::setRecordingViewController(RecordingViewStateController* controller)
{
    m_recordingViewController = zul::refptr<RecordingViewStateController>(controller);
    emit recordingViewControllerChanged();
}

void BrellixScriptRoot::setTrackData(int deck, ITrackData* trackData)
{
    if (deck < 0 || deck > 3)
        return;
    m_trackData[deck] = zul::refptr<ITrackData>(trackData);
    switch (deck) {
    case 0: emit trackDataDeck1Changed(); break;
    case 1: emit trackDataDeck2Changed(); break;
    case 2: emit trackDataDeck3Changed(); break;
    default: emit trackDataDeck4Changed(); break;
    }
}

ITrackData* BrellixScriptRoot::trackData(int deck) const
{
    return deck >= 0 && deck < 4 ? m_trackData[deck].get() : nullptr;
}

LibrarianController* BrellixScriptRoot::librarianController() const
{
    return m_librarianController.data();
}

JobController* BrellixScriptRoot::jobController() const
{
    return m_jobController.data();
}

// ---- Properties
// ----------------------------------------------------------------------------------

QmlMidiDeviceObject* BrellixScriptRoot::qmlMidiDeviceObject() const
{
    auto it = m_midiDeviceObjects.constFind(m_selectedMidiDevice);
    return it == m_midiDeviceObjects.constEnd() ? nullptr : it.value().get();
}

void BrellixScriptRoot::setToolTip(const QString& toolTip)
{
    if (toolTip == m_toolTip)
        return;
    m_toolTip = toolTip;
    emit toolTipChanged();
}

QPoint BrellixScriptRoot::toolTipPos() const
{
    const QPoint cursor = QCursor::pos();
    return m_mainWindow ? m_mainWindow->mapFromGlobal(cursor) : cursor;
}

void BrellixScriptRoot::setToolTipPos(const QPoint& point)
{
    if (point == m_lastToolTipPos)
        return;
    m_lastToolTipPos = point;
    emit toolTipChanged();
}

void BrellixScriptRoot::setBypassQuitFilter(bool bypass)
{
    if (bypass == m_bypassQuitFilter)
        return;
    m_bypassQuitFilter = bypass;
    emit bypassQuitFilterChanged();
}

bool BrellixScriptRoot::getSyncManagerFeature() const
{
    qCDebug(lcBrellixSyncmanager) << "bool BrellixScriptRoot::getSyncManagerFeature() const"
                                  << ": off";
    return false;
}

// ---- MIDI device objects
// ---------------------------------------------------------------------------

void BrellixScriptRoot::stateChanged(Property* property)
{
    if (!property || property != m_midiDevices.get())
        return;
    if (QThread::currentThread() == thread()) {
        rebuildMidiDeviceObjects();
        return;
    }
    // A controller script changed the list on its own thread: QML sees the rebuild on its thread.
    QMetaObject::invokeMethod(
        this, [this] { rebuildMidiDeviceObjects(); }, Qt::QueuedConnection);
}

void BrellixScriptRoot::rebuildMidiDeviceObjects()
{
    m_midiDeviceObjects.clear();
    auto list = m_midiDevices ? m_midiDevices->translatorAs<StringListTranslator>()
                              : zul::refptr<StringListTranslator>();
    StateMap* map = stateMap();
    if (list) {
        for (const QString& name : list->entries()) {
            zul::refptr<QmlMidiDeviceObject> object(new QmlMidiDeviceObject(name));
            QQmlEngine::setObjectOwnership(object.get(), QQmlEngine::CppOwnership);
            if (map) {
                const QString path =
                    QStringLiteral("/Client/Assignments/%1/Assignment/SimpleAssignments").arg(name);
                object->setObservedProperty(
                    zul::refptr<Property>(map->getProperty(path.toStdString())));
            }
            m_midiDeviceObjects.insert(name, object);
        }
        m_selectedMidiDevice = list->index() >= 0 ? list->string() : QString();
    } else {
        m_selectedMidiDevice.clear();
    }
    emit qmlMidiDeviceObjectChanged();
}

// ---- Property access
// -------------------------------------------------------------------------------

StateMap* BrellixScriptRoot::stateMap()
{
    return m_stateMap.get() ? m_stateMapObject : nullptr;
}

bool BrellixScriptRoot::createProperty(const QString& path, bool persistent, int type)
{
    StateMap* map = stateMap();
    if (!map)
        return false;
    if (path.contains(QLatin1Char('/'))) {
        qCWarning(lcBrellixGui) << QStringLiteral("The path %1 could not be created, all "
                                                  "properties have to start with /GUI/Scripted/!")
                                       .arg(path);
        return false;
    }
    const QString fullPath = QStringLiteral("%1/%2").arg(QLatin1String(kScriptedPath), path);
    Property* property = map->getProperty(fullPath.toStdString());
    if (property->getType() != -1) {
        qCWarning(lcBrellixGui) << QStringLiteral(
                                       "The path %1 could not be created because it already exists")
                                       .arg(fullPath);
        return false;
    }
    zul::refptr<TranslatorFactory> factory = map->translatorFactory();
    const State initial = factory ? factory->createDefaultState(type) : State();
    if (!initial.isValid()) {
        qCWarning(lcBrellixGui) << QStringLiteral("Couldn't create state of type %1 for path %2")
                                       .arg(type)
                                       .arg(fullPath);
        return false;
    }
    // The main window's "/GUI/Scripted" node owns the scripted properties.
    StateNode* scripted = m_mainWindow ? m_mainWindow->scriptedNode() : nullptr;
    if (!scripted)
        return false;
    m_mainWindow->withGuiState([&] {
        scripted->createProperty(path.toStdString(), initial,
                                 persistent ? int(StateNode::Persistent) : 0);
    });
    return true;
}

QObjProperty* BrellixScriptRoot::getProperty(const QString& path)
{
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return nullptr;
    return cachedWrapper(m_properties, path);
}

QObjColorProperty* BrellixScriptRoot::getColorProperty(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    return cachedWrapper(m_colorProperties, path);
}

template <class Wrapper>
Wrapper* BrellixScriptRoot::cachedWrapper(QHash<Property*, zul::refptr<Wrapper>>& cache,
                                          const QString& path)
{
    StateMap* map = stateMap();
    if (!map)
        return nullptr;
    Property* property = map->getProperty(path.toStdString());
    auto it = cache.constFind(property);
    if (it != cache.constEnd())
        return it.value().get();
    // Owned by the cache alone (never by QML's collector), so one path keeps one object.
    zul::refptr<Wrapper> wrapper(new Wrapper(zul::refptr<Property>(property), nullptr));
    QQmlEngine::setObjectOwnership(wrapper.get(), QQmlEngine::CppOwnership);
    cache.insert(property, wrapper);
    return wrapper.get();
}

// ---- Build, platform and configuration questions
// -------------------------------------------------

QString BrellixScriptRoot::version()
{
    return QCoreApplication::applicationVersion();
}

QString BrellixScriptRoot::applicationId()
{
    return QCoreApplication::instance()
               ? QCoreApplication::instance()->property("ApplicationID").toString()
               : QString();
}

void BrellixScriptRoot::setDebugValue(const QString& name, const QString& value)
{
    m_debugValues.insert(name, value);
    emit debugValueChanged();
}

QString BrellixScriptRoot::debugValue(const QString& name)
{
    auto it = m_debugValues.constFind(name);
    return it == m_debugValues.constEnd() ? QStringLiteral("not set") : it.value();
}

QString BrellixScriptRoot::abbreviate(const QString& str, int availableSpace, const QFont& font)
{
    return abbreviate(str, availableSpace, QFontMetrics(font));
}

QString BrellixScriptRoot::abbreviate(const QString& str, int availableSpace,
                                      const QFontMetrics& metrics)
{
    QString text = str;
    int stage = -1;
    while (stage != 3) {
        const QRect bounds = metrics.tightBoundingRect(text);
        if (bounds.right() - bounds.left() < availableSpace)
            break;
        text = abbreviateStep(text, stage);
    }
    return text;
}

void BrellixScriptRoot::sleepFor(int msecs)
{
    if (msecs > 0)
        QThread::msleep(static_cast<unsigned long>(msecs));
}

bool BrellixScriptRoot::configurationIs(const char* name)
{
    return Configuration::name(stateMap()) == QLatin1String(name);
}

bool BrellixScriptRoot::isZULDJ()
{
    return configurationIs("ZULDJ");
}

bool BrellixScriptRoot::isRV14()
{
    return configurationIs("RV14");
}

bool BrellixScriptRoot::isZidedaZiz()
{
    return configurationIs("ZidedaZiz");
}

bool BrellixScriptRoot::isLT05()
{
    return configurationIs("LT05");
}

bool BrellixScriptRoot::isLT09()
{
    return configurationIs("LT09");
}

bool BrellixScriptRoot::isQB31()
{
    return configurationIs("QB31");
}

bool BrellixScriptRoot::motorizedPlatters()
{
    StateMap* map = stateMap();
    return map && map->getValue("/Configuration/MotorizedPlatters").toBool();
}

bool BrellixScriptRoot::masterlessSync()
{
    StateMap* map = stateMap();
    return map && map->getValue("/Configuration/MasterlessSync").toBool();
}

QString BrellixScriptRoot::micAttenuation()
{
    StateMap* map = stateMap();
    return map ? map->getValue("/Configuration/MicAttenuation").toString() : QString();
}

QString BrellixScriptRoot::configurationName()
{
    return Configuration::name(stateMap());
}

QObject* BrellixScriptRoot::createTrackRenderer()
{
    qCWarning(lcBrellixGui) << "No loop renderer: the waveform views are not part of this build";
    return nullptr;
}

QObject* BrellixScriptRoot::createDrumPatternRenderer()
{
    qCWarning(lcBrellixGui)
        << "No drum-pattern renderer: the waveform views are not part of this build";
    return nullptr;
}

QAbstractItemModel* BrellixScriptRoot::getMidiDeviceControlModel(const QString& devicePath)
{
    StateMap* map = stateMap();
    if (!map)
        return nullptr;
    auto* model = new zulAssignments::ControlModel(zul::refptr<StateMap>(map), devicePath);
    QQmlEngine::setObjectOwnership(model, QQmlEngine::JavaScriptOwnership);
    return model;
}

QAbstractItemModel* BrellixScriptRoot::getMidiAssignmentModel(const QString& devicePath)
{
    StateMap* map = stateMap();
    if (!map)
        return nullptr;
    auto* model = new zulAssignments::AssignmentModel(zul::refptr<StateMap>(map), devicePath);
    QQmlEngine::setObjectOwnership(model, QQmlEngine::JavaScriptOwnership);
    return model;
}

QAbstractItemModel* BrellixScriptRoot::getStateMapModel(const QString& rootPath, int filter)
{
    qCWarning(lcBrellixGui) << "No state-map model for" << rootPath << filter
                            << ": the controller assignments are not part of this build";
    return nullptr;
}

QStringList BrellixScriptRoot::removeFileTypesFromList(const QStringList& fileTypes,
                                                       const QStringList& list)
{
    QStringList kept;
    for (const QString& item : list) {
        bool matches = false;
        for (const QString& type : fileTypes)
            matches = matches || item.endsWith(type, Qt::CaseInsensitive);
        if (!matches)
            kept.append(item);
    }
    return kept;
}

QString BrellixScriptRoot::roundNumber(double number, int decimals)
{
    // A precision printf understands (a negative one would make the format invalid).
    const int precision = qBound(0, decimals, 20);
    const QByteArray format = "%." + QByteArray::number(precision) + "f";
    char text[512];
    std::snprintf(text, sizeof(text), format.constData(), number);
    return QString::fromLatin1(text);
}

QString BrellixScriptRoot::hostName()
{
    return QHostInfo::localHostName();
}

int BrellixScriptRoot::getKeyIndex(const QString& key)
{
    return deckkeys::getKeyIndex(key);
}

void BrellixScriptRoot::crash()
{
    std::raise(SIGSEGV);
}

void BrellixScriptRoot::freeze()
{
    QThread::msleep(100000000UL);
}

bool BrellixScriptRoot::contains(const QStringList& list, const QString& value)
{
    return !value.isEmpty() && list.contains(value, Qt::CaseSensitive);
}

bool BrellixScriptRoot::hasCommandLineArgument(const QString& argument)
{
    return CommandLineArgumentParser::isOptionSet(argument);
}

// ---- Property-tree dump
// ------------------------------------------------------------------------------

void BrellixScriptRoot::debugPrintAllProperties()
{
    const QString fileName =
        dialogs()->saveFileName(translated("Save Property Dump to ..."), QString(), QString());
    if (fileName.isEmpty())
        return;
    StateMap* map = stateMap();
    if (!map)
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(lcStatemap) << "Couldn't open" << fileName << "for writing!";
        return;
    }
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    for (const zul::refptr<Property>& property : map->properties()) {
        const int type = property->getType();
        if (isDumpSkipped(type))
            continue;
        const QString path = QString::fromStdString(property->path());
        if (auto* redirect = dynamic_cast<RedirectProperty*>(property.get())) {
            const zul::refptr<Property> target = redirect->target();
            stream << path << "(redirected => "
                   << QString::fromStdString(target ? target->path() : property->path())
                   << ") Type: " << type;
        } else {
            stream << path << " Type: " << type;
        }
        if (zul::refptr<Translator> translator = property->translator()) {
            QJsonObject json;
            translator->toJson(json, property->getState());
            stream << ' ' << QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
        }
        stream << '\n';
    }
}

// ---- Windows
// ---------------------------------------------------------------------------------------

void BrellixScriptRoot::raise()
{
    if (!m_mainWindow)
        return;
    if (m_mainWindow->windowStates().testFlag(Qt::WindowMinimized))
        m_mainWindow->showNormal();
    m_mainWindow->raise();
}

void BrellixScriptRoot::setGeometry(int width, int height)
{
    if (m_mainWindow)
        m_mainWindow->setGeometry(QRect(m_mainWindow->geometry().topLeft(), QSize(width, height)));
}

void BrellixScriptRoot::fullscreenWindowOnScreen(QWindow* window, int location, int visibility)
{
    if (!m_windowHandler)
        m_windowHandler = new BrellixWindowHandler(this);
    for (const BrellixWindowHandlerHandle* handle : m_windowHandler->handles()) {
        if (handle->window == window)
            return;
    }
    QScreen* primary = QGuiApplication::primaryScreen();
    QScreen* chosen = primary;
    if (primary && (location == BrellixWindowHandler::LocationLeftOfMainScreen ||
                    location == BrellixWindowHandler::LocationRightOfMainScreen)) {
        const int primaryLeft = primary->geometry().left();
        for (QScreen* screen : QGuiApplication::screens()) {
            const int left = screen->geometry().left();
            if (location == BrellixWindowHandler::LocationLeftOfMainScreen ? left < primaryLeft
                                                                           : left > primaryLeft)
                chosen = screen;
        }
    }
    m_windowHandler->addHandle(chosen, window, location, visibility);
    if (chosen && window)
        window->setPosition(chosen->availableGeometry().topLeft());
    if (window)
        window->setVisibility(static_cast<QWindow::Visibility>(visibility));
}

QPixmap BrellixScriptRoot::getScreenShot()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap picture = screen ? screen->grabWindow(0) : QPixmap();
    // Relative to the working directory on this platform; a failure is of no consequence.
    picture.save(QStringLiteral("C://screenshot.png"), "PNG");
    return picture;
}

// ---- Dialogs that fill properties
// ---------------------------------------------------------------------

QString BrellixScriptRoot::dialogFolder() const
{
    if (m_mainWindow)
        return m_mainWindow->dialogFolder();
    return QSettings().value(QLatin1String(kDialogFolderKey), QDir::homePath()).toString();
}

void BrellixScriptRoot::rememberDialogFolder(const QString& folder)
{
    const QString absolute = QFileInfo(folder).absoluteFilePath();
    if (m_mainWindow)
        m_mainWindow->setDialogFolder(absolute);
    QSettings().setValue(QLatin1String(kDialogFolderKey), absolute);
}

QString BrellixScriptRoot::localMusicFolder()
{
    for (QStandardPaths::StandardLocation location :
         {QStandardPaths::MusicLocation, QStandardPaths::DocumentsLocation}) {
        const QStringList folders = QStandardPaths::standardLocations(location);
        if (!folders.isEmpty())
            return folders.first();
    }
    return QDir::homePath();
}

QString BrellixScriptRoot::saveDialog(const QString& filter, const QString& defaultFolder,
                                      const QString& defaultFileName, const QString& category)
{
    QSettings settings;
    const QString key = QLatin1String(kDialogFolderKey) + QLatin1Char('/') + category;
    QString folder = settings.value(key, defaultFolder).toString();
    if (!QDir(folder).exists())
        folder = defaultFolder;
    const QString answer = dialogs()->saveFileName(
        translated("Save File"), folder + QLatin1Char('/') + defaultFileName, filter);
    if (!answer.isEmpty())
        settings.setValue(key, QFileInfo(answer).absolutePath());
    return answer;
}

QString BrellixScriptRoot::getSaveFileName(const QString& filter, const QString& folder)
{
    QString shownFilter = filter;
    if (!filter.isEmpty() && !filter.contains(QLatin1Char('*'))) {
        const int dot = filter.lastIndexOf(QLatin1Char('.'));
        shownFilter = QLatin1Char('*') + (dot < 0 ? filter : filter.mid(dot));
    }
    const QString start = folder.isEmpty() ? dialogFolder() : folder;
    const QString answer = dialogs()->saveFileName(translated("Save File"), start, shownFilter);
    if (!answer.isEmpty())
        rememberDialogFolder(QFileInfo(answer).absolutePath());
    return answer;
}

void BrellixScriptRoot::setSaveFileName(const QString& propertyPath, const QString& filter,
                                        const QString& folder, bool fileNameOnly)
{
    m_pendingPropertyPath = propertyPath;
    m_pendingSaveMode = true;
    m_pendingDirectoryMode = false;
    m_pendingFilter = filter;
    setFileName(getSaveFileName(filter, folder), fileNameOnly);
}

void BrellixScriptRoot::setSaveFileName(const QString& propertyPath, const QString& filter,
                                        const QString& folder)
{
    setSaveFileName(propertyPath, filter, folder, false);
}

bool BrellixScriptRoot::setOpenFileName(const QString& propertyPath, const QString& filter,
                                        const QString& folder, bool fileNameOnly)
{
    m_pendingPropertyPath = propertyPath;
    m_pendingSaveMode = false;
    m_pendingDirectoryMode = false;
    m_pendingFilter = filter;
    const QString answer = dialogs()->openFileName(
        translated("Open File"), folder.isEmpty() ? dialogFolder() : folder, filter);
    return setFileName(answer, fileNameOnly);
}

bool BrellixScriptRoot::setOpenFileName(const QString& propertyPath, const QString& filter,
                                        const QString& folder)
{
    return setOpenFileName(propertyPath, filter, folder, false);
}

void BrellixScriptRoot::setExistingDirectory(const QString& propertyPath, bool modal,
                                             bool hasParent, QObject* parent)
{
    Q_UNUSED(modal)
    Q_UNUSED(hasParent)
    Q_UNUSED(parent)
    m_pendingPropertyPath = propertyPath;
    m_pendingSaveMode = false;
    m_pendingDirectoryMode = true;
    m_pendingFilter.clear();
    setFileName(dialogs()->existingDirectory(translated("Open Folder"), dialogFolder()), false);
}

void BrellixScriptRoot::textDialogToProperty(const QString& propertyPath, const QString& title)
{
    m_pendingSaveMode = false;
    if (propertyPath.isEmpty())
        return;
    QString text;
    if (!dialogs()->text(title, &text) || text.isEmpty() || !stateMap())
        return;
    storeText(propertyPath, text);
}

bool BrellixScriptRoot::setFileName(const QString& result, bool fileNameOnly)
{
    const QString filter = m_pendingFilter;
    m_pendingFilter.clear();
    if (!stateMap())
        return false;
    if (m_pendingPropertyPath.isEmpty() || result.isEmpty())
        return false;
    QString value = result;
    if (m_pendingSaveMode && !m_pendingDirectoryMode && !filter.isEmpty()) {
        const QString extension = extensionOfFilter(filter);
        if (!extension.isEmpty() && !result.endsWith(extension, Qt::CaseInsensitive))
            value = result + extension;
    }
    if (fileNameOnly)
        value = value.mid(value.lastIndexOf(QLatin1Char('/')) + 1);
    rememberDialogFolder(m_pendingDirectoryMode ? QFileInfo(result).absoluteFilePath()
                                                : QFileInfo(result).absolutePath());
    storeText(m_pendingPropertyPath, value);
    m_pendingPropertyPath.clear();
    return true;
}

bool BrellixScriptRoot::setFileName(const QString& result)
{
    return setFileName(result, false);
}

bool BrellixScriptRoot::storeText(const QString& path, const QString& value)
{
    StateMap* map = stateMap();
    if (!map)
        return false;
    Property* property = map->getProperty(path.toStdString());
    const int type = property->getType();
    if (type == StringTranslator::StateType) {
        if (auto text = property->translatorAs<StringTranslator>())
            text->setString(value);
        return true;
    }
    if (type == -1) {
        property->setState(State::makeString(value));
        return true;
    }
    qCWarning(lcBrellixGui) << "error: string type expected";
    return false;
}

// ---- Files
// ---------------------------------------------------------------------------------------------

QString BrellixScriptRoot::urlToLocalPath(const QUrl& url)
{
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path(QUrl::FullyDecoded);
    if (scheme == QLatin1String("vfs"))
        return QStringLiteral("vfs:") + url.path(QUrl::FullyDecoded);
    if (url.isLocalFile())
        return url.toLocalFile();
    if (scheme.isEmpty())
        return url.path(QUrl::FullyDecoded);
    return QString();
}

bool BrellixScriptRoot::urlExists(const QUrl& url)
{
    const QString path = urlToLocalPath(url);
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool BrellixScriptRoot::isDirectory(const QUrl& url)
{
    QString path;
    if (url.isLocalFile())
        path = url.toLocalFile();
    else if (url.scheme().isEmpty())
        path = url.path(QUrl::FullyDecoded);
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QStringList BrellixScriptRoot::entryList(const QUrl& url, const QStringList& nameFilters,
                                         bool recursive)
{
    QStringList out;
    QSet<QString> visited;
    entryListInto(urlToLocalPath(url), nameFilters, recursive, visited, out);
    return out;
}

void BrellixScriptRoot::entryListInto(const QString& folder, const QStringList& nameFilters,
                                      bool recursive, QSet<QString>& visited, QStringList& out)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir())
        return;
    // A folder reached twice (through a link that leads back up) is listed once only.
    const QString canonical = info.canonicalFilePath();
    if (visited.contains(canonical) || out.size() >= kEntryListLimit)
        return;
    visited.insert(canonical);
    const QDir dir(folder);
    if (recursive) {
        for (const QString& sub :
             dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
            entryListInto(dir.filePath(sub), nameFilters, true, visited, out);
    }
    const QFileInfoList entries =
        dir.entryInfoList(nameFilters, QDir::AllEntries, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        if (out.size() >= kEntryListLimit) {
            qCWarning(lcBrellixGui)
                << "Folder listing stopped after" << kEntryListLimit << "entries";
            return;
        }
        out.append(entry.absoluteFilePath());
    }
}

QString BrellixScriptRoot::getTextFromFile(const QUrl& url)
{
    const QString path = urlToLocalPath(url);
    if (path.isEmpty())
        return QStringLiteral("Couldn't find ") + url.toString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Couldn't find ") + path;
    return utf8UpToNul(file.readAll());
}

QString BrellixScriptRoot::writeTextToFile(const QUrl& url, const QString& text, bool append)
{
    if (url.scheme() != QLatin1String("file"))
        return QStringLiteral("Unable to write to file: %1 does not match file scheme")
            .arg(url.toString());
    QFile file(url.toLocalFile());
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::Truncate);
    if (!file.open(mode))
        return QStringLiteral("Unable to write text to file: %1").arg(file.errorString());
    file.write(text.toUtf8());
    return QString();
}

QString BrellixScriptRoot::writeTextToFile(const QUrl& url, const QString& text)
{
    return writeTextToFile(url, text, false);
}

void BrellixScriptRoot::writeToFile(const QString& filename, const QString& content)
{
    static const char* const kSignature =
        "void BrellixScriptRoot::writeToFile(const QString&, const QString&)";
    QFile file(filename);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCCritical(lcBrellixGui) << kSignature << "Could not open file for writing:" << filename;
        return;
    }
    const QByteArray bytes = content.toUtf8();
    if (file.write(bytes) != bytes.size())
        qCCritical(lcBrellixGui) << kSignature << file.errorString() << "; Filename:" << filename;
}

QString BrellixScriptRoot::removeFile(const QUrl& url)
{
    if (url.scheme() != QLatin1String("file"))
        return QStringLiteral("Unable to remove file: %1 does not match file scheme")
            .arg(url.toString());
    const QString path = url.toLocalFile();
    QFile file(path);
    if (!file.exists())
        return QStringLiteral("Unable to remove file: %1 does not exist").arg(path);
    if (!file.remove())
        return QStringLiteral("Unable to remove file: %1").arg(file.errorString());
    return QString();
}

QString BrellixScriptRoot::resolvePath(const QString& path)
{
    return QFileInfo(path).canonicalFilePath().normalized(QString::NormalizationForm_C);
}

// ---- Command and hardware
// --------------------------------------------------------------------------------

QString BrellixScriptRoot::executeCommand(const QString& command)
{
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}, QIODevice::ReadWrite);
    if (!process.waitForStarted())
        return QString();
    // The command reads nothing from the user interface.
    process.closeWriteChannel();
    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    bool timedOut = false;
    while (process.state() != QProcess::NotRunning) {
        const qint64 left = m_commandTimeoutMs - timer.elapsed();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        process.waitForReadyRead(static_cast<int>(left));
        const QByteArray chunk = process.readAllStandardOutput();
        output += chunk.left(int(qMax<qint64>(0, kCommandOutputLimit - output.size())));
    }
    if (timedOut) {
        qCWarning(lcBrellixGui) << "Command did not end within" << m_commandTimeoutMs
                                << "ms and was killed:" << command;
        process.kill();
        process.waitForFinished();
    }
    const QByteArray rest = process.readAllStandardOutput();
    output += rest.left(int(qMax<qint64>(0, kCommandOutputLimit - output.size())));
    return utf8UpToNul(output).trimmed();
}

uint BrellixScriptRoot::getHardwareCheckRegisterValue()
{
    QFile compatible(platform::PlatformPaths::map(QLatin1String(kBoardCompatibleFile)));
    if (!compatible.open(QIODevice::ReadOnly) ||
        !compatible.read(4096).contains(kBoardCompatibleMarker)) {
        qCInfo(lcBrellixGui) << "No hardware check register on this board";
        return kHardwareReadFailed;
    }
    const QByteArray memory =
        QFile::encodeName(platform::PlatformPaths::map(QStringLiteral("/dev/mem")));
    const int fd = ::open(memory.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        qCCritical(lcBrellixGui)
            << "Failed to open /dev/mem when trying to check hardware! [Stage 1]";
        return kHardwareReadFailed;
    }
    // A plain file standing in for the memory must reach the register (reading past its end
    // would end the program with SIGBUS).
    struct stat status = {};
    const bool tooShort = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                          status.st_size < off_t(kHardwareRegisterBase + kHardwareMapSize);
    void* mapped = tooShort ? MAP_FAILED
                            : ::mmap(nullptr, kHardwareMapSize, PROT_READ, MAP_SHARED, fd,
                                     kHardwareRegisterBase);
    if (mapped == MAP_FAILED) {
        qCCritical(lcBrellixGui)
            << "Failed to open /dev/mem when trying to check hardware! [Stage 2]";
        ::close(fd);
        return kHardwareReadFailed;
    }
    const uint value = *reinterpret_cast<const volatile uint32_t*>(
        static_cast<const char*>(mapped) + kHardwareRegisterOffset);
    ::munmap(mapped, kHardwareMapSize);
    ::close(fd);
    return value;
}

// ---- Quit protocol
// ---------------------------------------------------------------------------------------

QuitReasons::Reason BrellixScriptRoot::quitReason()
{
    return currentQuitReason();
}

void BrellixScriptRoot::quit(QuitReasons::Reason reason, bool force)
{
    if (reason != currentQuitReason()) {
        setCurrentQuitReason(reason);
        ::quitStarted();
    }
    if (force) {
        m_bypassQuitFilter = true;
        emit bypassQuitFilterChanged();
    }
    requestQuit(stateMap(), reason);
}

void BrellixScriptRoot::quit(QuitReasons::Reason reason)
{
    quit(reason, false);
}

void BrellixScriptRoot::quit()
{
    quit(QuitReasons::Poweroff, false);
}

void BrellixScriptRoot::quitStarted()
{
    ::quitStarted();
}

void BrellixScriptRoot::quitCancelled()
{
    cancelQuit();
}
