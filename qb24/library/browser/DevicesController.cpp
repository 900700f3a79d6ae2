#include "library/browser/DevicesController.h"

#include "devices/zulDeviceHotPlugger.h"
#include "devices/zulDeviceHotPluggerPrivate.h"
#include "didiro/Configuration.h"
#include "librarian/Device.h"
#include "librarian/Librarian.h"
#include "library/browser/ChangeCurrentDeviceJob.h"
#include "library/browser/CountObserver.h"
#include "library/browser/DeviceFilterModel.h"
#include "library/browser/DeviceHost.h"
#include "library/browser/DeviceModel.h"
#include "library/browser/EjectDriveJob.h"
#include "library/browser/OwnThread.h"
#include "library/controllers/DriveReleaseStep.h"
#include "library/jobs/CreateHistorylistJob.h"
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "library/jobs/JobProperties.h"
#include "library/jobs/SequenceWithProgress.h"
#include "statemap/translators/ActionTriggerTranslator.h"
#include "statemap/translators/ByteArrayTranslator.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>

#include <algorithm>
#include <thread>
#include <utility>

using namespace jobproperties;

namespace {

QString inNetForm(QString path)
{
    return path.replace(QLatin1String("/net:/"), QLatin1String("net://"));
}

int numberOf(const zul::refptr<Property>& property, int fallback = 0)
{
    const auto number = translatorOf<IntegerTranslator>(property);
    return number ? number->unnormalizedValue() : fallback;
}

void setMaximumOf(const zul::refptr<Property>& property, int maximum)
{
    if (const auto number = translatorOf<IntegerTranslator>(property))
        number->setRange(0, std::max(0, maximum));
}

void setList(const zul::refptr<Property>& property, const QStringList& list, int index,
             int defaultIndex)
{
    if (const auto strings = translatorOf<StringListTranslator>(property))
        strings->setQStringListWithIndex(list, index, defaultIndex);
}

QString selectedEntry(const zul::refptr<Property>& property)
{
    const auto strings = translatorOf<StringListTranslator>(property);
    if (!strings)
        return QString();
    const QStringList entries = strings->entries();
    const int index = strings->index();
    return index >= 0 && index < entries.size() ? entries.at(index) : QString();
}

} // namespace

DevicesController::DevicesController(StateNode* parent, StateMap* map, DeviceHost* host,
                                     Timing timing)
    : QObject(nullptr), StateNode(parent, "DevicesController", map, StateNode::AddToParent),
      m_map(map), m_host(host), m_timing(timing)
{
    auto twoState = [this](const char* name, const char* off, const char* on, int flags = 0) {
        return createProperty(name, State::makeTwoState(false, false, off, on, true), flags);
    };
    m_ejectionInProgress = twoState("EjectionInProgress", "No", "Yes");
    m_ejectionBlocker =
        createProperty("EjectionBlocker", State::createIntegerWithValue(0, 0, 65535), 0);
    m_nameOfDeviceBeingEjected =
        createProperty("NameOfDeviceBeingEjected", State::createEmptyString(), 0);
    m_cancelEjection =
        createProperty("CancelEjection", State::makeActionTrigger("-", "+"), Observe);
    m_forceEjection = twoState("ForceEjection", "Off", "On");
    m_ejectionFailed = twoState("EjectionFailed", "No", "Yes", Observe);
    m_ejectionRollbackInProgress = twoState("EjectionRollbackInProgress", "No", "Yes");
    m_initiallySelectCollectionDrives = twoState("InitiallySelectCollectionDrives", "No", "Yes");
    m_deviceSlots = createProperty("DeviceSlots", State::makeStringList(QStringList()), 0);
    m_devices = createProperty("Devices", State::makeStringList(QStringList()), 0);
    m_recordingDevices =
        createProperty("RecordingDevices", State::makeStringList(QStringList()), 0);
    m_currentDevice = createProperty("CurrentDevice", State::createEmptyString(), 0);
    m_currentDeviceNetworkPath =
        createProperty("CurrentDeviceNetworkPath", State::createEmptyString(), 0);
    m_currentDeviceName = createProperty("CurrentDeviceName", State::createEmptyString(), 0);
    m_currentDeviceArtwork =
        createProperty("CurrentDeviceArtwork", ByteArrayTranslator::makeState(QByteArray()), 0);
    m_currentDeviceType = createProperty("CurrentDeviceType", State::createEmptyString(), 0);
    m_hasUsbDeviceConnected = twoState("HasUsbDeviceConnected", "No", "Yes");
    m_hasSDCardConnected = twoState("HasSDCardConnected", "No", "Yes");
    m_selectDevice = createProperty("SelectDevice", State::makeActionTrigger("", ""), Observe);
    m_isSelectingDevice = twoState("IsSelectingDevice", "No", "Yes");
    m_deviceEjectSelectionIndex =
        createProperty("DeviceEjectSelectionIndex", State::createIntegerWithValue(0, 0, 0), 0);
    m_ejectDevice = createProperty("EjectDevice", State::makeActionTrigger("", ""), Observe);
    m_deviceSourceSelectionIndex =
        createProperty("DeviceSourceSelectionIndex", State::createIntegerWithValue(0, 0, 0), 0);
    // Made for the user interface only.
    m_unusedByController = {
        createProperty("RemoteDeckPickerContext", State::createIntegerWithValue(0, 0, 2), 0),
        createProperty("RemoteDeckPickerSelectionIndex", State::createIntegerWithValue(0, 0, 0), 0),
        createProperty("RemoteDeckPickerSelected", State::makeActionTrigger("", ""), 0),
        createProperty("RemoteDeckPickerInformation", State::createEmptyString(), 0)};

    if (m_map) {
        m_player = zul::refptr<Property>(m_map->getProperty("/Client/Preferences/Player"));
        m_selectDatabaseSource =
            zul::refptr<Property>(m_map->getProperty("/GUI/SelectDatabaseSource"));
        m_askToLoadProfile = zul::refptr<Property>(m_map->getProperty("/GUI/AskToLoadProfile"));
        m_networkId = zul::refptr<Property>(m_map->getProperty("/Network/NetworkId"));
        m_recorderActive =
            zul::refptr<Property>(m_map->getProperty("/Didiro/Mixer/Main/Recorder/Active"));
        m_updatesXml = zul::refptr<Property>(m_map->getProperty("/GUI/AutoUpdate/UpdatesXML"));
        m_checkFileForUpdates =
            zul::refptr<Property>(m_map->getProperty("/GUI/AutoUpdate/CheckFileForUpdates"));
        const unsigned decks = std::min(Configuration::numberOfDecks(m_map), 64u);
        for (unsigned deck = 1; deck <= decks; ++deck)
            m_deckTrackNames.emplace_back(
                m_map->getProperty("/Didiro/Deck" + std::to_string(deck) + "/Track/TrackName"));
    }

    const std::shared_ptr<librarian::Librarian> library =
        host ? host->librarian() : std::shared_ptr<librarian::Librarian>();
    m_deviceModel = std::make_unique<DeviceModel>(library, host, map);
    m_deviceCount = std::make_unique<CountObserver>(m_deviceModel.get());
    m_localModel = std::make_unique<DeviceFilterModel>(
        QVector<DeviceFilterModel::Criterion>{{DeviceModel::IsLocalRole, true}});
    m_localModel->setSourceModel(m_deviceModel.get());
    m_localCount = std::make_unique<CountObserver>(m_localModel.get());
    m_ejectableModel = std::make_unique<DeviceFilterModel>(
        QVector<DeviceFilterModel::Criterion>{{DeviceModel::IsEjectableRole, true}});
    m_ejectableModel->setSourceModel(m_deviceModel.get());
    m_ejectableCount = std::make_unique<CountObserver>(m_ejectableModel.get());
    connect(m_deviceCount.get(), &CountObserver::countChanged, this,
            [this](int count) { setMaximumOf(m_deviceSourceSelectionIndex, count - 1); });
    connect(m_ejectableCount.get(), &CountObserver::countChanged, this,
            [this](int count) { setMaximumOf(m_deviceEjectSelectionIndex, count - 1); });
    connect(m_deviceModel.get(), &QAbstractItemModel::rowsInserted, this,
            &DevicesController::onDeviceModelRowsInserted);
    connect(m_deviceModel.get(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &DevicesController::onDeviceModelRowsAboutToBeRemoved);

    m_autoSelectTimer.setSingleShot(true);
    connect(&m_autoSelectTimer, &QTimer::timeout, this, [this] {
        m_autoSelectionArmed = true;
        if (Configuration::flag(m_map, "AutoSelectSingleSource") && m_deviceModel->rowCount() == 1)
            selectDevice(m_deviceModel->value(0, DeviceModel::PathRole).toString());
    });

    // Observed once the models exist: a first report comes at once.
    if (m_player)
        m_player->addObserver(this);
    if (m_updatesXml)
        m_updatesXml->addObserver(this);
    if (host && host->hotPlugger())
        host->hotPlugger()->addObserver(this);
    updateLocalDevices();
    updateConnectedDeviceFlags();
}

DevicesController::~DevicesController()
{
    detachHost();
    if (m_player)
        m_player->removeObserver(this);
    if (m_updatesXml)
        m_updatesXml->removeObserver(this);
}

void DevicesController::detachHost()
{
    std::unique_lock<std::shared_mutex> lock(m_hostMutex);
    if (!m_host)
        return;
    if (zulDeviceHotPlugger* plugger = m_host->hotPlugger())
        plugger->removeObserver(this);
    m_host = nullptr;
}

DevicesController::Unmounter DevicesController::unmounter() const
{
    if (m_unmounter)
        return m_unmounter;
    zul::refptr<zulDeviceHotPlugger> plugger(withHost([](DeviceHost* host) {
        return host ? host->hotPlugger() : static_cast<zulDeviceHotPlugger*>(nullptr);
    }));
    return [plugger](const QString& rootPath) {
        if (!plugger || !plugger->privatePart())
            return false;
        const UDisksDevicePointer device = plugger->deviceForPath(rootPath);
        return device && plugger->privatePart()->unmountAndUnRegisterDevice(device);
    };
}

// ---- State ---------------------------------------------------------------------------------

void DevicesController::stateChanged(Property* property)
{
    if (!m_deviceModel)
        return;
    if (QThread::currentThread() != thread()) {
        const zul::refptr<Property> held(property);
        const zul::refptr<DevicesController> self(this);
        postToOwnThread(this, [self, held] { self->stateChanged(held.get()); });
        return;
    }
    if (property == m_selectDevice.get()) {
        onSelectDeviceChanged();
    } else if (property == m_ejectDevice.get()) {
        onEjectDeviceChanged();
    } else if (property == m_player.get()) {
        onPlayerChanged();
    } else if (property == m_updatesXml.get()) {
        writeVersionFiles(0, m_deviceModel->rowCount() - 1);
    } else if (property == m_cancelEjection.get()) {
        if (isOn(m_cancelEjection)) {
            setOn(m_cancelEjection, false);
            if (m_ejectJob)
                m_ejectJob->requestAbort();
        }
    } else if (property == m_ejectionFailed.get()) {
        // Eject all stops at the first drive that stays.
        if (isOn(m_ejectionFailed))
            m_ejectAllMode = false;
    }
}

void DevicesController::onPlayerChanged()
{
    const QString player = m_deviceModel->currentPlayerName();
    for (int row = 0; row < m_deviceModel->rowCount(); ++row) {
        if (m_deviceModel->value(row, DeviceModel::TypeRole).toInt() !=
            zulDeviceHotPlugger::NETWORK)
            m_deviceModel->setData(m_deviceModel->index(row), player, DeviceModel::IdentifierRole);
    }
}

// ---- Drive lists -------------------------------------------------------------------------

bool DevicesController::updateLocalDevices()
{
    return m_deviceModel->updateLocalDevices();
}

void DevicesController::updateDeviceLists()
{
    const QString recordingSelection = selectedEntry(m_recordingDevices);
    QStringList recording{QStringLiteral("NO DEVICE")};
    QStringList paths;
    QStringList slotLabels;
    int selectedDevice = -1;
    int selectedRecording = 0;
    for (int row = 0; row < m_deviceModel->rowCount(); ++row) {
        const QString path = m_deviceModel->value(row, DeviceModel::PathRole).toString();
        paths << path;
        slotLabels << m_deviceModel->value(row, DeviceModel::DeviceSlotRole).toString();
        if (!m_currentDevicePath.isEmpty() && m_currentDevicePath == path)
            selectedDevice = row;
        if (m_deviceModel->value(row, DeviceModel::IsLocalRole).toBool() &&
            !m_deviceModel->value(row, DeviceModel::ReadOnlyRole).toBool()) {
            recording << path;
            if (path == recordingSelection)
                selectedRecording = recording.size() - 1;
        }
    }
    setList(m_recordingDevices, recording, selectedRecording, 0);
    setList(m_devices, paths, selectedDevice, selectedDevice);
    setList(m_deviceSlots, slotLabels, selectedDevice, selectedDevice);
}

void DevicesController::updateConnectedDeviceFlags()
{
    updateDeviceLists();
    bool usb = false;
    bool sd = false;
    for (int row = 0; row < m_deviceModel->rowCount() && !(usb && sd); ++row) {
        const int type = m_deviceModel->value(row, DeviceModel::TypeRole).toInt();
        usb = usb || type == zulDeviceHotPlugger::USB;
        sd = sd || type == zulDeviceHotPlugger::SD;
    }
    setOn(m_hasUsbDeviceConnected, usb);
    setOn(m_hasSDCardConnected, sd);
}

void DevicesController::onDeviceModelRowsInserted(const QModelIndex&, int first, int last)
{
    writeVersionFiles(first, last);
    for (int row = first; row <= last; ++row)
        emit deviceAdded(m_deviceModel->value(row, DeviceModel::PathRole).toString());
}

void DevicesController::onDeviceModelRowsAboutToBeRemoved(const QModelIndex&, int first, int last)
{
    for (int row = first; row <= last; ++row) {
        const QString path = m_deviceModel->value(row, DeviceModel::PathRole).toString();
        if (!path.isEmpty())
            emit deviceRemoved(path);
    }
}

// ---- Current device ------------------------------------------------------------------------

int DevicesController::currentDeviceRow() const
{
    const QStringList paths = entries(m_devices);
    if (paths.isEmpty() || m_currentDevicePath.isEmpty())
        return -1;
    return paths.indexOf(m_currentDevicePath);
}

std::shared_ptr<librarian::Device> DevicesController::findCurrentDevice() const
{
    if (m_currentDevicePath.isEmpty())
        return nullptr;
    return withHost([this](DeviceHost* host) -> std::shared_ptr<librarian::Device> {
        if (!host || !host->librarian())
            return nullptr;
        return host->librarian()->getDeviceForPath(m_currentDevicePath.toStdString());
    });
}

bool DevicesController::isSelectingDevice() const
{
    return isOn(m_isSelectingDevice);
}

void DevicesController::setSelectingDevice(bool selecting)
{
    setOn(m_isSelectingDevice, selecting);
}

void DevicesController::setCurrentDeviceType(const QString& type)
{
    setText(m_currentDeviceType, type);
}

void DevicesController::askToLoadProfile()
{
    if (m_currentDevicePath.isEmpty())
        return;
    if (const auto trigger = translatorOf<ActionTriggerTranslator>(m_askToLoadProfile))
        trigger->trigger();
}

void DevicesController::keepBeacon(const QSharedPointer<JobEndBeacon>& beacon)
{
    m_beacons.erase(
        std::remove_if(m_beacons.begin(), m_beacons.end(),
                       [](const QSharedPointer<JobEndBeacon>& held) { return !held->isActive(); }),
        m_beacons.end());
    m_beacons.push_back(beacon);
}

QSharedPointer<ChangeCurrentDeviceJob> DevicesController::makeSwitchJob(const QString& newPath)
{
    return QSharedPointer<ChangeCurrentDeviceJob>::create(m_currentDevicePath, newPath,
                                                          zul::refptr<DevicesController>(this));
}

void DevicesController::selectDevice(QString path)
{
    if (!path.isEmpty()) {
        const int row = m_deviceModel->rowOfPath(path);
        if (row < 0 || !m_deviceModel->value(row, DeviceModel::IsMountableRole).toBool() ||
            !m_deviceModel->value(row, DeviceModel::IsMigratedRole).toBool())
            return;
    }
    if (path == m_currentDevicePath) {
        askToLoadProfile();
        return;
    }
    const zul::refptr<JobController> jobs = withHost([](DeviceHost* host) {
        return host && !host->isDeviceChanging() ? host->jobController()
                                                 : zul::refptr<JobController>();
    });
    if (!jobs)
        return;
    setSelectingDevice(true);
    const QSharedPointer<ChangeCurrentDeviceJob> job = makeSwitchJob(path);
    const QSharedPointer<JobEndBeacon> beacon = jobs->enqueueJob(
        job, QStringLiteral("Device Switch"), QStringLiteral("Default"), false, true);
    if (!beacon) {
        setSelectingDevice(false);
        return;
    }
    // The job holds this controller: the handler lets go of the job once it ran.
    auto held = std::make_shared<QSharedPointer<ChangeCurrentDeviceJob>>(job);
    connect(beacon.data(), &JobEndBeacon::done, this, [this, held] {
        if (const QSharedPointer<ChangeCurrentDeviceJob> ended = std::exchange(*held, {}))
            onCurrentDeviceJobFinished(ended);
    });
    keepBeacon(beacon);
}

void DevicesController::onSelectDeviceChanged()
{
    if (!isOn(m_selectDevice))
        return;
    const int row = numberOf(m_deviceSourceSelectionIndex, -1);
    selectDevice(m_deviceModel->value(row, DeviceModel::PathRole).toString());
    setOn(m_selectDevice, false);
}

void DevicesController::autoSelectDevice()
{
    m_autoSelectTimer.start(int(m_timing.autoSelectDelay.count()));
}

void DevicesController::triggerDeviceAutoSelection()
{
    if (Configuration::flag(m_map, "AutoSelectSingleSource") && m_deviceModel->rowCount() == 1 &&
        m_autoSelectionArmed)
        selectDevice(m_deviceModel->value(0, DeviceModel::PathRole).toString());
}

void DevicesController::ensureCurrentDevicePresent()
{
    if (m_currentDevicePath.isEmpty() || m_deviceModel->containsPath(m_currentDevicePath))
        return;
    selectDevice(QString());
    if (translatorOf<TwoStateTranslator>(m_selectDatabaseSource) && !isOn(m_selectDatabaseSource))
        setOn(m_selectDatabaseSource, true);
}

void DevicesController::checkCurrentDeviceIsReadOnly()
{
    const int row = currentDeviceRow();
    if (row >= 0 && m_deviceModel->value(row, DeviceModel::ReadOnlyRole).toBool())
        emit currentDeviceIsReadOnly(
            m_deviceModel->value(row, DeviceModel::ShortNameRole).toString());
}

void DevicesController::onCurrentDeviceJobFinished(
    const QSharedPointer<ChangeCurrentDeviceJob>& job)
{
    const bool unchanged = job->oldDevicePath() == job->newDevicePath();
    m_currentDevicePath = job->newDevicePath();
    withHost([](DeviceHost* host) {
        if (host) {
            host->resetFilters();
            host->onDevicesChanged();
        }
        return 0;
    });
    auto finish = [this] { setOn(m_ejectionRollbackInProgress, false); };
    if (!unchanged) {
        checkCurrentDeviceIsReadOnly();
        setText(m_currentDevice, m_currentDevicePath);
        QString networkPath = m_currentDevicePath;
        if (!networkPath.startsWith(QLatin1String("net://"))) {
            const QString id = text(m_networkId);
            networkPath =
                QStringLiteral("net://") + id.mid(1, std::max(0, id.size() - 2)) +
                QLatin1Char('/') +
                m_deviceModel->value(currentDeviceRow(), DeviceModel::ShortNameRole).toString();
        }
        setText(m_currentDeviceNetworkPath, networkPath);
    }
    // A drive that went while the switch ran: no drive is shown.
    if (!m_currentDevicePath.isEmpty() && !isNetworkDrivePath(m_currentDevicePath) &&
        !QFileInfo::exists(m_currentDevicePath)) {
        updateLocalDevices();
        selectDevice(QString());
        return;
    }
    const int row = currentDeviceRow();
    setText(m_currentDeviceName,
            m_currentDevicePath.isEmpty()
                ? QString()
                : m_deviceModel->value(row, DeviceModel::ShortNameRole).toString());
    if (row >= 0 && unchanged) {
        setSelectingDevice(false);
        askToLoadProfile();
        finish();
        return;
    }
    if (row >= 0) {
        const int type = m_deviceModel->value(row, DeviceModel::TypeRole).toInt();
        const char* typeName =
            QMetaEnum::fromType<zulDeviceHotPlugger::DeviceType>().valueToKey(type);
        setCurrentDeviceType(typeName ? QString::fromLatin1(typeName) : QString());
        // The drive's history list for this session.
        withHost([this](DeviceHost* host) {
            const zul::refptr<JobController> jobs =
                host ? host->jobController() : zul::refptr<JobController>();
            const std::shared_ptr<librarian::Librarian> library =
                host ? host->librarian() : std::shared_ptr<librarian::Librarian>();
            const std::shared_ptr<librarian::Device> device =
                library ? library->getDeviceForPath(m_currentDevicePath.toStdString())
                        : std::shared_ptr<librarian::Device>();
            if (jobs && device) {
                auto history = QSharedPointer<CreateHistorylistJob>::create(
                    library, device, Configuration::isPlayerOrConsole(m_map));
                keepBeacon(
                    jobs->enqueueJob(history,
                                     QStringLiteral("Creating history list for %1")
                                         .arg(m_deviceModel->shortNameOfPath(m_currentDevicePath)),
                                     QStringLiteral("Default"), false, false));
            }
            return 0;
        });
    } else {
        setCurrentDeviceType(QString());
    }
    if (unchanged) {
        setSelectingDevice(false);
        askToLoadProfile();
        finish();
        return;
    }
    QByteArray artwork;
    if (const std::shared_ptr<librarian::Device> device = findCurrentDevice()) {
        QString file =
            QString::fromStdString(device->rootPath()) + QStringLiteral("/Korvel Library/logo.png");
        if (!file.startsWith(QLatin1String("net://")))
            file = QDir::cleanPath(file);
        QFile logo(file);
        if (logo.open(QIODevice::ReadOnly))
            artwork = logo.readAll();
    }
    if (const auto bytes = translatorOf<ByteArrayTranslator>(m_currentDeviceArtwork))
        bytes->setBytearray(artwork);
    updateConnectedDeviceFlags();
    ensureCurrentDevicePresent();
    emit currentDeviceChanged();
    setSelectingDevice(false);
    askToLoadProfile();
    finish();
}

// ---- Ejection --------------------------------------------------------------------------------

int DevicesController::ejectionBlockersForPath(const QString& path) const
{
    int flags = withHost([this, &path](DeviceHost* host) {
        int found = NOT_BLOCKED;
        if (!host)
            return found;
        if (host->isAnalysingDrive(path))
            found |= BLOCKED_BY_ANALYZATION;
        if (const zul::refptr<JobController> jobs = host->jobController()) {
            if (jobs->isDriveInUse(path))
                found |= BLOCKED_BY_RUNNING_JOBS;
        }
        const QString drive = inNetForm(path);
        for (const zul::refptr<Property>& name : m_deckTrackNames) {
            if (DriveReleaseStep::isOnDrive(inNetForm(text(name)), drive)) {
                found |= BLOCKED_BY_LOADED;
                break;
            }
        }
        return found;
    });
    if (isOn(m_recorderActive) && selectedEntry(m_recordingDevices) == path)
        flags |= BLOCKED_BY_RECORDING;
    return flags;
}

void DevicesController::ejectDevice(QString path)
{
    if (!path.isEmpty() && !m_ejectJob)
        startDeviceEjectJob(path, false);
}

void DevicesController::ejectAllDevices()
{
    m_ejectAllMode = true;
    forceEjectNext();
}

void DevicesController::forceEjectNext()
{
    const QStringList paths =
        withHost([](DeviceHost* host) { return host ? host->mountedDrivePaths() : QStringList(); });
    if (paths.isEmpty()) {
        setOn(m_forceEjection, false);
        m_ejectAllMode = false;
        emit allEjected();
        return;
    }
    QString path = paths.first();
    if (path == m_currentDevicePath && paths.size() >= 2)
        path = paths.at(1);
    setOn(m_forceEjection, true);
    startDeviceEjectJob(path, false);
}

bool DevicesController::startDeviceEjectJob(QString devicePath, bool fromExternalRequest)
{
    const zul::refptr<JobController> jobs = withHost([](DeviceHost* host) {
        return host ? host->jobController() : zul::refptr<JobController>();
    });
    if (!jobs)
        return false;
    auto sequence = QSharedPointer<SequenceWithProgress>::create();
    const bool wasCurrent = devicePath == m_currentDevicePath;
    QSharedPointer<ChangeCurrentDeviceJob> switchJob;
    if (wasCurrent) {
        switchJob = makeSwitchJob(QString());
        sequence->addJob(switchJob);
    }
    auto eject = QSharedPointer<EjectDriveJob>::create(zul::refptr<DevicesController>(this), m_map,
                                                       devicePath, fromExternalRequest, wasCurrent);
    sequence->addJob(eject);
    m_ejectJob = eject;
    m_ejectSwitchJob = switchJob;
    m_ejecting.store(true);
    const QSharedPointer<JobEndBeacon> beacon =
        jobs->enqueueJob(sequence, QStringLiteral("Eject"), QStringLiteral("Default"), true, true);
    if (!beacon) {
        m_ejectJob.reset();
        m_ejectSwitchJob.reset();
        m_ejecting.store(false);
        return false;
    }
    auto held = std::make_shared<QSharedPointer<EjectDriveJob>>(eject);
    connect(beacon.data(), &JobEndBeacon::done, this, [this, held] {
        if (const QSharedPointer<EjectDriveJob> ended = std::exchange(*held, {}))
            onEjectDriveJobDone(ended);
    });
    keepBeacon(beacon);
    return true;
}

void DevicesController::onEjectDeviceChanged()
{
    if (!isOn(m_ejectDevice))
        return;
    const int row = numberOf(m_deviceEjectSelectionIndex, -1);
    if (row < 0 || row >= m_ejectableModel->rowCount())
        return;
    const QString path =
        m_ejectableModel->data(m_ejectableModel->index(row, 0), DeviceModel::PathRole).toString();
    if (!path.isEmpty() && !m_ejectJob)
        startDeviceEjectJob(path, false);
    setOn(m_ejectDevice, false);
}

QString DevicesController::ejectingDevicePath() const
{
    return m_ejecting.load() && m_ejectJob ? m_ejectJob->devicePath() : QString();
}

void DevicesController::onEjectDriveJobDone(const QSharedPointer<EjectDriveJob>& job)
{
    if (const QSharedPointer<ChangeCurrentDeviceJob> switchJob = m_ejectSwitchJob) {
        m_ejectSwitchJob.reset();
        onCurrentDeviceJobFinished(switchJob);
    }
    if (job->wasCurrentDevice() && job->wasCancelled()) {
        setOn(m_ejectionRollbackInProgress, true);
        selectDevice(job->devicePath());
    }
    if (m_ejectJob == job) {
        m_ejectJob.reset();
        m_ejecting.store(false);
    }
    if (m_ejectAllMode)
        forceEjectNext();
}

bool DevicesController::notifyDeviceEjectionRequested(QString path)
{
    if (m_ejecting.load())
        return true;
    if (QThread::currentThread() == thread())
        return false;
    bool started = false;
    QMetaObject::invokeMethod(
        this, [this, path, &started] { started = startDeviceEjectJob(path, true); },
        Qt::BlockingQueuedConnection);
    if (!started)
        return false;
    while (m_ejecting.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return withHost([&path](DeviceHost* host) { return host && !host->isDeviceRegistered(path); });
}

// ---- Migration and version files -----------------------------------------------------------

void DevicesController::updateIsMigrating()
{
    const bool migrating = !m_migratingDrives.isEmpty();
    if (migrating == m_isMigrating)
        return;
    m_isMigrating = migrating;
    emit isMigratingChanged(migrating);
}

void DevicesController::onDeviceAboutToMigrate(const QString& path)
{
    const int row = m_deviceModel->rowOfPath(path);
    if (row < 0 ||
        m_deviceModel->value(row, DeviceModel::TypeRole).toInt() == zulDeviceHotPlugger::NETWORK)
        return;
    const QModelIndex index = m_deviceModel->index(row);
    m_deviceModel->setData(index, true, DeviceModel::IsMigratingRole);
    m_deviceModel->setData(index, false, DeviceModel::IsMigratedRole);
    if (!m_migratingDrives.contains(path)) {
        m_migratingDrives.insert(path,
                                 m_deviceModel->value(row, DeviceModel::ShortNameRole).toString());
        emit migratingDrivesChanged(migratingDrives());
    }
    updateIsMigrating();
}

void DevicesController::onDeviceMigrated(const QString& path, bool success)
{
    const int row = m_deviceModel->rowOfPath(path);
    if (row < 0 ||
        m_deviceModel->value(row, DeviceModel::TypeRole).toInt() == zulDeviceHotPlugger::NETWORK)
        return;
    const QModelIndex index = m_deviceModel->index(row);
    m_deviceModel->setData(index, false, DeviceModel::IsMigratingRole);
    // A library that did not open stays unusable.
    m_deviceModel->setData(index,
                           success && !m_deviceModel->value(row, DeviceModel::IsCorrupted).toBool(),
                           DeviceModel::IsMigratedRole);
    if (success) {
        // A drive new to the library had no library folder when its row came.
        writeVersionFiles(row, row);
        // A read-only drive cannot take an import of its export.
        if (!m_deviceModel->value(row, DeviceModel::ReadOnlyRole).toBool() &&
            m_deviceExportHandler && isRekordboxDeviceExport(path))
            m_deviceExportHandler(path);
        else
            triggerDeviceAutoSelection();
    }
    removeDeviceFromMigratingDevices(path);
}

void DevicesController::removeDeviceFromMigratingDevices(const QString& path)
{
    if (m_migratingDrives.remove(path) > 0)
        emit migratingDrivesChanged(migratingDrives());
    updateIsMigrating();
}

bool DevicesController::isRekordboxDeviceExport(const QString& path)
{
    return QFileInfo(path).isDir() &&
           QFileInfo(QDir(path).filePath(QStringLiteral("PIONEER/rekordbox/export.pdb"))).isFile();
}

QString DevicesController::versionFilePath(const QString& drivePath)
{
    return QDir::cleanPath(drivePath + QStringLiteral("/Korvel Library/version"));
}

void DevicesController::writeVersionFiles(int first, int last)
{
    QByteArray bytes;
    if (const auto array = translatorOf<ByteArrayTranslator>(m_updatesXml))
        bytes = array->bytearray();
    else if (const auto string = translatorOf<StringTranslator>(m_updatesXml))
        bytes = string->string().toUtf8();
    else
        return;
    if (bytes.isNull())
        return;
    for (int row = std::max(0, first); row <= last && row < m_deviceModel->rowCount(); ++row) {
        if (m_deviceModel->value(row, DeviceModel::TypeRole).toInt() ==
            zulDeviceHotPlugger::NETWORK)
            continue;
        const QString path = m_deviceModel->value(row, DeviceModel::PathRole).toString();
        if (path.isEmpty())
            continue;
        QFile file(versionFilePath(path));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            qCWarning(lcBrellixDatabase)
                << "DevicesController unable open version file:" << file.fileName()
                << "reason:" << file.errorString();
            continue;
        }
        if (file.write(bytes) <= 0)
            qCWarning(lcBrellixDatabase)
                << "DevicesController unable to write version file:" << file.fileName()
                << "reason:" << file.errorString();
    }
}

void DevicesController::checkDeviceForFirmwareUpdate(QString devicePath)
{
    if (devicePath.isEmpty() || !translatorOf<StringTranslator>(m_checkFileForUpdates))
        return;
    setText(m_checkFileForUpdates, versionFilePath(devicePath));
}

void DevicesController::checkCurrentDeviceForFirmwareUpdate()
{
    if (const std::shared_ptr<librarian::Device> device = findCurrentDevice())
        checkDeviceForFirmwareUpdate(QString::fromStdString(device->rootPath()));
}

void DevicesController::checkAllDevicesForFirmwareUpdate()
{
    for (int row = 0; row < m_deviceModel->rowCount(); ++row)
        checkDeviceForFirmwareUpdate(m_deviceModel->value(row, DeviceModel::PathRole).toString());
}
