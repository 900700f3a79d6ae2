// zulDeviceHotPluggerPrivate: the working part of the drive hot plugger: the registry of the
// partitions in use (keyed by their object path), the examination and mounting of a new
// partition on Qt's global thread pool with its announcement back on the hot plugger's thread
// (the idle thread), unmounting and unregistering, and the drive queries over the registry.
// Where no UDisks service runs (a desktop), the folders directly under the mount root stand in
// for mounted partitions: useDriveFolders feeds those present and watches the mount root for
// folders that come and go. Holds its hot plugger weakly and does nothing once it is gone.
// The UDisks client (startUDisks, device signals, the unsupported-drive scan) comes later.
#pragma once

#include "devices/UDisksDeviceWithMountCache.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/weakptr.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <mutex>
#include <vector>

class QFileSystemWatcher;
class zulDeviceHotPlugger;

class zulDeviceHotPluggerPrivate : public QObject, public zul::refcounted
{
    Q_OBJECT

public:
    // Partitions of at most this size get a storage query after their announcement; larger
    // "vfat" partitions are mounted with "usefree".
    static constexpr uint64_t kSmallPartitionBytes = 134217728;

    explicit zulDeviceHotPluggerPrivate(zulDeviceHotPlugger* owner);
    // Drops the registry without unmounting anything.
    ~zulDeviceHotPluggerPrivate() override;

    // Connects to the UDisks service. This build has no UDisks client: answers false, and the
    // client feeds the drive folders instead.
    bool startUDisks();

    // Drive folders: every folder directly under mountRoot whose name is not in excludedNames
    // (in name order) is added like a newly plugged partition; afterwards the mount root is
    // watched, and folders that appear or vanish are added or removed. Idle thread.
    void useDriveFolders(const QString& mountRoot, const QStringList& excludedNames);

    // Examines the partition and, when the unit uses it, registers and mounts it; runs on a
    // pool thread. Answers the partition (also when unsupported or when its mount failed, then
    // without mount paths) or null for one that is not used (EFI, no partition, internal).
    UDisksDevicePointer registerAndMountDevice(const QString& objectPath);
    // Unmounts the partition when mounted, announces every vanished mount path and each path
    // that stayed (as a failed ejection), and unregisters it unless it stayed mounted. On the
    // calling thread; false for null or when the unmount failed.
    bool unmountAndUnRegisterDevice(const UDisksDevicePointer& device);
    // Whether the partition's file system is in the hot plugger's supported set (0: all).
    bool isSupportedFileSystem(const UDisksDevicePointer& device) const;

    // ---- Queries over the registry (any thread; the registry lock is held throughout).
    UDisksDevicePointer deviceForPath(const QString& path) const;
    int fileSystemTypeForPath(const QString& path) const;
    int deviceTypeForPath(const QString& path) const;
    QString slotLabelForDevice(const UDisksDevicePointer& device) const;
    // With list false: empty at once. Otherwise the first mount path of every mounted
    // registered partition, sorted in plain string order.
    QStringList mountedDrivePaths(bool list) const;
    // A snapshot of the registry in key order.
    std::vector<UDisksDevicePointer> registeredDevices() const;

    // The display-name rule: label (trimmed; "NO NAME" when empty) plus " (slot label)" when
    // there is a slot label; while that name is taken, "label n (slot label)" with n = 2, 3 ...
    static QString chooseDisplayName(const QString& idLabel, const QString& slotLabel,
                                     const QStringList& takenNames);

public slots:
    // A partition arrived: examined and mounted on the global thread pool; the result comes
    // back to onDeviceMounted on this object's thread.
    void deviceAdded(const QString& objectPath);
    // A partition went away: unmounted and unregistered on this thread.
    void deviceRemoved(const QString& objectPath);
    void onDeviceMounted(UDisksDevicePointer device);
    void onRetrievedUnsupportedDeviceNames(QStringList names);
    // Compares the drive folders with the registry: new folders are added, vanished ones removed.
    void rescanDriveFolders();

private:
    // The partition object for an object path: a drive folder in this build.
    UDisksDevicePointer createDevice(const QString& objectPath) const;
    QStringList driveFolders() const;
    void unregister(const QString& objectPath);

    zul::weakptr<zulDeviceHotPlugger> m_owner;
    mutable std::mutex m_registryMutex;
    std::map<QString, UDisksDevicePointer> m_registeredDevices;
    // Object paths being examined (added but not yet back), so that a rescan does not add twice.
    std::vector<QString> m_pending;
    // Drive folders found unsupported (reported once) or ejected: not taken again while they
    // exist.
    QStringList m_setAside;
    QFileSystemWatcher* m_watcher = nullptr;
    QString m_mountRoot;
    QStringList m_excludedNames;
};
