// zulDeviceHotPlugger: the one place where the player learns that a storage drive or a sound device
// came or went (drives through UDisks 1 on the system bus, sound devices through udev).
// It decides which partitions the unit uses, names them (volume label and slot), keeps a registry
// of them (its private part), mounts them and announces them to its observers (library and
// devices controllers, MIDI enumeration, the ejection job), unmounts and unregisters them, and
// answers which registered partition holds a path. It publishes nothing in the property tree.
// One for the program's life, held by the device manager. Observers are called on the thread that
// produced the event; the queries may be called from any thread.
#pragma once

#include "devices/UDisksDeviceWithMountCache.h"
#include "devices/zulDeviceHotPluggerObserver.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class zulDeviceHotPluggerPrivate;

class zulDeviceHotPlugger : public QObject, public zul::refcounted
{
    Q_OBJECT

public:
    enum DeviceType : int {
        Unknown = 0,
        USB = 1,
        SD = 2,
        NETWORK = 3,
        THUNDERBOLT = 4,
        FIREWIRE = 5,
        SATA = 6,
        PCI = 7,
    };
    Q_ENUM(DeviceType)

    // Flags; a set of them names the file systems that are mounted.
    enum FileSystemType : int {
        UnknownFileSystem = 0,
        FAT = 1,
        FAT32 = 2,
        ExFat = 4,
        NTFS = 8,
        HFS = 16,
        AFPFS = 32,
        SMBFS = 64,
        APFS = 128,
    };
    Q_ENUM(FileSystemType)

    // From a drive's native (kernel) path to the label / the type of the slot it sits in.
    using SlotLabelResolver = std::function<QString(const QString& nativePath)>;
    using SlotTypeResolver = std::function<int(const QString& nativePath)>;

    zulDeviceHotPlugger();
    // Drops the resolvers, the observer list (observers are not told) and the private part.
    ~zulDeviceHotPlugger() override;

    // The flag of a file-system type name as UDisks reports it ("IdType"): "fat" 1, "vfat" 2,
    // "exfat" 4, "ntfs" 8, anything else 0 (exact, case-sensitive).
    static int fileSystemTypeFlag(const QString& idType);

    // ---- Observers
    // False when the observer is listed already; else appends it.
    bool addObserver(zulDeviceHotPluggerObserver* observer);
    // Removes every entry of the observer. An observer removes itself before it is destroyed.
    void removeObserver(zulDeviceHotPluggerObserver* observer);
    // notifyDeviceChanged on every observer in list order, under the observer lock.
    void notifyObservers(zulDeviceHotPluggerObserver::NotificationType type, const QString& path);
    int observerGeneration() const;

    // ---- Settings. The supported file systems: a set of FileSystemType flags, 0 (the start
    // value) meaning every file system. The resolvers are installed once, before the first
    // drive is added, and only read afterwards.
    uint32_t supportedFileSystems() const { return m_supportedFileSystems.load(); }
    void setSupportedFileSystems(uint32_t flags) { m_supportedFileSystems.store(flags); }
    void setSlotLabelResolver(SlotLabelResolver resolver);
    void setSlotTypeResolver(SlotTypeResolver resolver);
    const SlotLabelResolver& slotLabelResolver() const { return m_slotLabelResolver; }
    const SlotTypeResolver& slotTypeResolver() const { return m_slotTypeResolver; }

    // ---- Queries (any thread).
    // The registered partition one of whose mount paths shares the first two path components
    // with `path` (compared in the unit's path form, so that paths under the data root match
    // too); null when none. Stays valid after the partition is unregistered.
    UDisksDevicePointer deviceForPath(const QString& path) const;
    // The FileSystemType flag of the partition that holds the path; 0 when none holds it.
    int fileSystemTypeForPath(const QString& path) const;
    DeviceType deviceTypeForPath(const QString& path) const;
    // The label of the slot the partition sits in; empty when none (or no resolver).
    QString slotLabelForDevice(const UDisksDevicePointer& device) const;
    // The first mount path of every mounted registered partition, sorted.
    QStringList mountedDrivePaths() const;

    zulDeviceHotPluggerPrivate* privatePart() const { return m_private.get(); }

public slots:
    void notifyObserversUSBDeviceRemoved();
    void notifyObserversUSBDeviceAdded();
    void notifyObserversAudioDeviceAdded();
    void notifyObserversAudioDeviceRemoved();
    void notifyObserversUnsupportedStorageDeviceDetected(QString name = QString());
    void notifyObserversStorageDeviceAdded(QString path = QString());
    void notifyObserversStorageDeviceRemoved(QString path = QString());
    // Asks every observer (without the lock, so they may block or call back): true unless one
    // refused; every observer is asked even after a refusal; stops when the list changes.
    bool notifyObserversDeviceEjectionRequested(QString path);
    void notifyObserversDeviceEjectionFailed(QString pathOfDevice);

private:
    zul::refptr<zulDeviceHotPluggerPrivate> m_private;
    mutable QMutex m_observerLock;
    std::vector<zulDeviceHotPluggerObserver*> m_observers;
    int m_observerGeneration = 0;
    std::atomic<uint32_t> m_supportedFileSystems{0};
    SlotLabelResolver m_slotLabelResolver;
    SlotTypeResolver m_slotTypeResolver;
};
