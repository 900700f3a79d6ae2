// DevicesController: the library browser's controller of storage drives (USB drives, SD card,
// internal storage, drives of other units), the node "/Client/Librarian/DevicesController". It
// owns the device model with its local and ejectable views, publishes the drive lists, the
// recording targets and the current device (the drive whose library the browser shows), switches
// the current device through a device-switch job, and ejects drives: the blockers of a drive
// (loaded tracks, running jobs, analysis, recording), the eject job with cancel and force, eject
// all, and the answer to ejection requests of the hot plugger.
// Made by the librarian controller on the idle thread, where everything runs but
// ejectionBlockersForPath (also called on job threads) and notifyDeviceEjectionRequested (the
// hot plugger's thread).
#pragma once

#include "devices/zulDeviceHotPluggerObserver.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/StateNode.h"

#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <vector>

class ChangeCurrentDeviceJob;
class CountObserver;
class DeviceFilterModel;
class DeviceHost;
class DeviceModel;
class EjectDriveJob;
class JobEndBeacon;
class Property;
class StateMap;

namespace librarian {
class Device;
}

// The waits of the drive work (tests shorten them).
struct DeviceJobTiming
{
    std::chrono::milliseconds autoSelectDelay{3000}; // before a single drive is chosen
    std::chrono::milliseconds blockerPoll{100};      // between two blocker checks
    std::chrono::milliseconds retryPause{1000};      // between release / unmount attempts
    std::chrono::milliseconds settleTime{1000};      // after a forced release of the users
    std::chrono::milliseconds switchPoll{1000};      // a device switch waiting for jobs
};

class DevicesController : public QObject, public StateNode, public zulDeviceHotPluggerObserver
{
    Q_OBJECT
    Q_PROPERTY(DeviceModel* deviceModel READ deviceModel CONSTANT)
    Q_PROPERTY(CountObserver* deviceModelCountObserver READ deviceModelCountObserver CONSTANT)
    Q_PROPERTY(DeviceFilterModel* localDeviceModel READ localDeviceModel CONSTANT)
    Q_PROPERTY(CountObserver* localDeviceCountObserver READ localDeviceCountObserver CONSTANT)
    Q_PROPERTY(DeviceFilterModel* deviceModelEjectable READ deviceModelEjectable CONSTANT)
    Q_PROPERTY(CountObserver* deviceModelEjectableCountObserver READ
                   deviceModelEjectableCountObserver CONSTANT)
    Q_PROPERTY(bool isMigrating READ isMigrating NOTIFY isMigratingChanged)
    Q_PROPERTY(QStringList migratingDrives READ migratingDrives NOTIFY migratingDrivesChanged)

public:
    enum EjectionBlocker {
        NOT_BLOCKED = 0,
        BLOCKED_BY_LOADED = 1,
        BLOCKED_BY_RUNNING_JOBS = 2,
        BLOCKED_BY_ANALYZATION = 4,
        BLOCKED_BY_RECORDING = 8,
    };
    Q_ENUM(EjectionBlocker)

    using Timing = DeviceJobTiming;
    // Asks the hot plugger to unmount and unregister the drive at the root path; false when it
    // refused. After an acceptance the hot plugger reports the removal or the failure to its
    // observers.
    using Unmounter = std::function<bool(const QString& rootPath)>;

    // A child "DevicesController" of parent; host: the library's facade (it outlives this
    // controller's use of it: it calls detachHost before it goes).
    DevicesController(StateNode* parent, StateMap* map, DeviceHost* host, Timing timing = Timing());
    ~DevicesController() override;

    // Stops every use of the host (waits for a job's call in progress) and leaves the hot
    // plugger. Idle thread, once, before the host goes.
    void detachHost();

    DeviceModel* deviceModel() const { return m_deviceModel.get(); }
    CountObserver* deviceModelCountObserver() const { return m_deviceCount.get(); }
    DeviceFilterModel* localDeviceModel() const { return m_localModel.get(); }
    CountObserver* localDeviceCountObserver() const { return m_localCount.get(); }
    DeviceFilterModel* deviceModelEjectable() const { return m_ejectableModel.get(); }
    CountObserver* deviceModelEjectableCountObserver() const { return m_ejectableCount.get(); }
    const Timing& timing() const { return m_timing; }
    // Idle thread, while no drive job runs.
    void setTiming(const Timing& timing) { m_timing = timing; }
    // The hot plugger's unmount by default.
    void setUnmounter(Unmounter unmounter) { m_unmounter = std::move(unmounter); }
    Unmounter unmounter() const;

    // ---- Drive lists.
    // "Devices", "DeviceSlots" and "RecordingDevices" from the device model.
    void updateDeviceLists();
    // The drive lists, then "HasUsbDeviceConnected" and "HasSDCardConnected".
    void updateConnectedDeviceFlags();
    // The device model follows the mounted drives; true when a row came or went.
    bool updateLocalDevices();

    // ---- Current device.
    QString currentDevicePath() const { return m_currentDevicePath; }
    // Queues the switch to the drive at path (empty: no drive); only a mounted drive whose
    // library is ready.
    Q_INVOKABLE void selectDevice(QString path);
    // The position of the current device in "Devices"; -1 when none.
    int currentDeviceRow() const;
    std::shared_ptr<librarian::Device> findCurrentDevice() const;
    // Gives up a current device that is no longer in the device model.
    void ensureCurrentDevicePresent();
    bool isSelectingDevice() const;

    // ---- Migration of the drives' libraries (idle thread).
    bool isMigrating() const { return m_isMigrating; }
    // The names of the drives being migrated, in path order.
    QStringList migratingDrives() const { return m_migratingDrives.values(); }
    // A drive's library is about to be opened (and brought to the current schema).
    void onDeviceAboutToMigrate(const QString& path);
    // The opening ended: the drive is ready (success) or stays as it was.
    void onDeviceMigrated(const QString& path, bool success);
    void removeDeviceFromMigratingDevices(const QString& path);
    // Whether the folder holds another program's device export ("PIONEER/rekordbox/export.pdb").
    static bool isRekordboxDeviceExport(const QString& path);
    // Takes a ready drive that carries such an export (the import of it); without one, such a
    // drive is offered for automatic selection like any other.
    void setDeviceExportHandler(std::function<void(const QString& path)> handler)
    {
        m_deviceExportHandler = std::move(handler);
    }
    // The "version" file in the drive's "Korvel Library" folder.
    static QString versionFilePath(const QString& drivePath);
    // Copies the update description ("/GUI/AutoUpdate/UpdatesXML") onto the local drives of
    // the rows.
    void writeVersionFiles(int first, int last);

    // ---- Ejection.
    // The blocker flags of the drive root path (any thread).
    int ejectionBlockersForPath(const QString& path) const;
    bool isEjecting() const { return m_ejecting.load(); }
    // The drive root of the ejection running now; empty when none runs (controller's thread).
    QString ejectingDevicePath() const;
    // The host while it is there, with the guarantee that it stays for the call (any thread).
    template <class Call>
    auto withHost(Call&& call) const -> decltype(call(static_cast<DeviceHost*>(nullptr)))
    {
        std::shared_lock<std::shared_mutex> lock(m_hostMutex);
        return call(m_host);
    }

    // zulDeviceHotPluggerObserver: only ejection requests matter here.
    void notifyDeviceChanged(zulDeviceHotPluggerObserver::NotificationType, QString) override {}
    bool notifyDeviceEjectionRequested(QString path) override;
    void notifyUnsupportedStorageDeviceDetected(QString) override {}
    void notifyDeviceEjectionFailed(QString) override {}

    // Property::Observer.
    void stateChanged(Property* property) override;

public slots:
    void ejectDevice(QString path);
    void ejectAllDevices();
    void forceEjectNext();
    // Builds and queues the ejection of the drive (first a switch away from it when it is the
    // current device); false when the job controller is gone.
    bool startDeviceEjectJob(QString devicePath, bool fromExternalRequest);
    void autoSelectDevice();
    void triggerDeviceAutoSelection();
    void checkCurrentDeviceIsReadOnly();
    // Hands the drive's version file to the auto-updater ("/GUI/AutoUpdate/CheckFileForUpdates").
    void checkDeviceForFirmwareUpdate(QString devicePath);
    void checkCurrentDeviceForFirmwareUpdate();
    void checkAllDevicesForFirmwareUpdate();

signals:
    void deviceAdded(QString path);
    void deviceRemoved(QString path);
    void currentDeviceChanged();
    void currentDeviceIsReadOnly(QString deviceName);
    void allEjected();
    void isMigratingChanged(bool isMigrating);
    void migratingDrivesChanged(QStringList migratingDrives);

private:
    void onSelectDeviceChanged();
    void onEjectDeviceChanged();
    void onEjectDriveJobDone(const QSharedPointer<EjectDriveJob>& job);
    void onCurrentDeviceJobFinished(const QSharedPointer<ChangeCurrentDeviceJob>& job);
    // The switch job queued with an ejection (published when the ejection ends).
    QSharedPointer<ChangeCurrentDeviceJob> m_ejectSwitchJob;
    void onDeviceModelRowsInserted(const QModelIndex& parent, int first, int last);
    void onDeviceModelRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void onPlayerChanged();
    void updateIsMigrating();
    void setSelectingDevice(bool selecting);
    void setCurrentDeviceType(const QString& type);
    void askToLoadProfile();
    // The switch job with its end wired to onCurrentDeviceJobFinished.
    QSharedPointer<ChangeCurrentDeviceJob> makeSwitchJob(const QString& newPath);
    void keepBeacon(const QSharedPointer<JobEndBeacon>& beacon);

    StateMap* m_map;
    mutable std::shared_mutex m_hostMutex;
    DeviceHost* m_host;
    Timing m_timing;
    Unmounter m_unmounter;

    QString m_currentDevicePath;
    QSharedPointer<EjectDriveJob> m_ejectJob;
    std::atomic<bool> m_ejecting{false};
    bool m_ejectAllMode = false;
    bool m_autoSelectionArmed = false;
    QMap<QString, QString> m_migratingDrives;
    std::function<void(const QString&)> m_deviceExportHandler;
    bool m_isMigrating = false;
    QTimer m_autoSelectTimer;
    std::vector<QSharedPointer<JobEndBeacon>> m_beacons;

    std::unique_ptr<DeviceModel> m_deviceModel;
    std::unique_ptr<CountObserver> m_deviceCount;
    std::unique_ptr<DeviceFilterModel> m_localModel;
    std::unique_ptr<CountObserver> m_localCount;
    std::unique_ptr<DeviceFilterModel> m_ejectableModel;
    std::unique_ptr<CountObserver> m_ejectableCount;

    zul::refptr<Property> m_ejectionInProgress;
    zul::refptr<Property> m_ejectionBlocker;
    zul::refptr<Property> m_nameOfDeviceBeingEjected;
    zul::refptr<Property> m_cancelEjection;
    zul::refptr<Property> m_forceEjection;
    zul::refptr<Property> m_ejectionFailed;
    zul::refptr<Property> m_ejectionRollbackInProgress;
    zul::refptr<Property> m_initiallySelectCollectionDrives;
    zul::refptr<Property> m_deviceSlots;
    zul::refptr<Property> m_devices;
    zul::refptr<Property> m_recordingDevices;
    zul::refptr<Property> m_currentDevice;
    zul::refptr<Property> m_currentDeviceNetworkPath;
    zul::refptr<Property> m_currentDeviceName;
    zul::refptr<Property> m_currentDeviceArtwork;
    zul::refptr<Property> m_currentDeviceType;
    zul::refptr<Property> m_hasUsbDeviceConnected;
    zul::refptr<Property> m_hasSDCardConnected;
    zul::refptr<Property> m_selectDevice;
    zul::refptr<Property> m_isSelectingDevice;
    zul::refptr<Property> m_deviceEjectSelectionIndex;
    zul::refptr<Property> m_ejectDevice;
    zul::refptr<Property> m_deviceSourceSelectionIndex;
    std::vector<zul::refptr<Property>> m_unusedByController;
    zul::refptr<Property> m_player;
    zul::refptr<Property> m_selectDatabaseSource;
    zul::refptr<Property> m_askToLoadProfile;
    zul::refptr<Property> m_networkId;
    zul::refptr<Property> m_recorderActive;
    zul::refptr<Property> m_updatesXml;
    zul::refptr<Property> m_checkFileForUpdates;
    std::vector<zul::refptr<Property>> m_deckTrackNames;
};
