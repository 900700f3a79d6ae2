// zulDeviceHotPluggerPrivate: the working part of the drive hot plugger: the UDisks 1 client on
// the system bus (its device signals, the drives present at start, the scan for drives with an
// unsupported file system), the registry of the partitions in use (keyed by their object path),
// the examination and mounting of a new partition on Qt's global thread pool with its
// announcement back on the hot plugger's thread (the idle thread), unmounting and unregistering,
// the drive queries over the registry, and the sound devices coming and going (udev). Where no
// UDisks service answers (a desktop), the folders directly under the mount root stand in for
// mounted partitions: useDriveFolders feeds those present and watches the mount root for folders
// that come and go. Holds its hot plugger weakly and does nothing once it is gone. The registry
// lock is never held across a D-Bus call.
#pragma once

#include "devices/UDisksDeviceWithMountCache.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/weakptr.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QFileSystemWatcher;
class UDevMonitor;
class UDisks;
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

    // Longest label taken from a drive; a longer one, or one with control characters, is
    // ignored with a warning (the drive is named "NO NAME").
    static constexpr int kMaxLabelLength = 255;
    // Time limit of the calls to the bus daemon and to the UDisks manager.
    static constexpr int kBusTimeoutMs = 2000;

    // Connects to the UDisks 1 service on the system bus (starting it when it is not running)
    // and follows its device signals. Once a manager proxy exists (valid or not) later calls
    // only answer whether it is valid.
    bool startUDisks();
    // Whether the UDisks manager answers.
    bool hasUDisks() const;
    // The bus UDisks is reached on: the system bus unless a connection (of a test's private
    // bus) was given before startUDisks.
    void setBusConnection(const QDBusConnection& connection);
    QDBusConnection busConnection() const;
    // Adds every device the UDisks manager lists (the drives present at start-up).
    void addPresentDevices();
    // The display names of the partitions whose file system is not supported, from UDisks'
    // device list (runs on a pool thread; empty without UDisks).
    QStringList retrieveUnsupportedDeviceNames();
    // Runs retrieveUnsupportedDeviceNames on the global thread pool; its names reach the
    // observers on this object's thread (once the user interface has loaded).
    void scanForUnsupportedDevices();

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
    void deviceAdded(const QDBusObjectPath& device) { deviceAdded(device.path()); }
    // A partition went away: unmounted and unregistered on this thread.
    void deviceRemoved(const QString& objectPath);
    void deviceRemoved(const QDBusObjectPath& device) { deviceRemoved(device.path()); }
    // A sound device became ready / went away: USBDeviceAdded then AudioDeviceAdded (or the two
    // removals) to the observers.
    void soundDeviceAdded();
    void soundDeviceRemoved();
    void onDeviceMounted(UDisksDevicePointer device);
    void onRetrievedUnsupportedDeviceNames(QStringList names);
    // Compares the drive folders with the registry: new folders are added, vanished ones removed.
    void rescanDriveFolders();

private:
    // The partition object for an object path: a UDisks device while the UDisks manager answers,
    // else a drive folder.
    UDisksDevicePointer createDevice(const QString& objectPath) const;
    // Whether the partition is one the unit never uses (EFI, no partition, the internal eMMC, a
    // system-internal drive); logs why.
    static bool isSkipped(const UDisksDevicePointer& device, bool checkEfi);
    // The label as shown: trimmed; empty (then "NO NAME") when it is too long or holds control
    // characters.
    static QString usableLabel(const UDisksDevicePointer& device);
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
    // The UDisks manager proxy once startUDisks ran; calls on it are serialised.
    std::shared_ptr<UDisks> m_udisks;
    mutable std::mutex m_udisksMutex;
    // The name of the bus connection; empty for the system bus.
    QString m_busName;
    UDevMonitor* m_udevMonitor = nullptr;
    QString m_mountRoot;
    QStringList m_excludedNames;
};
