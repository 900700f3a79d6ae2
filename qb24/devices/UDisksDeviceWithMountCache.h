// UDisksDeviceWithMountCache: one partition that the drive hot plugger examines, registers, mounts
// and announces, with the mount paths it had when last seen and its display name. The hot plugger
// reads the partition's UDisks device properties through the virtual accessors below (each read
// is a synchronous query of the partition's source; an unreadable value reads as false, 0 or
// empty). On the unit UDisks answers them over D-Bus (UDisksDBusPartition); where no UDisks
// service answers, a drive folder under the mount root stands in for a mounted partition
// (DriveFolderPartition). Held by
// std::shared_ptr by the hot plugger's registry, its examination tasks and query callers; the
// accessors may be called from any thread.
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class UDisksDeviceWithMountCache
{
public:
    explicit UDisksDeviceWithMountCache(QString objectPath);
    virtual ~UDisksDeviceWithMountCache();
    UDisksDeviceWithMountCache(const UDisksDeviceWithMountCache&) = delete;
    UDisksDeviceWithMountCache& operator=(const UDisksDeviceWithMountCache&) = delete;

    // The partition's key in the hot plugger's registry (the D-Bus object path on the unit).
    const QString& objectPath() const { return m_objectPath; }

    // ---- Device properties ("PartitionType", "DeviceIsPartition", "NativePath", ...).
    virtual QString partitionType() const = 0;
    virtual bool deviceIsPartition() const = 0;
    virtual QString nativePath() const = 0;
    // "DeviceIsSystemInternal" of the drive named by "PartitionSlave".
    virtual bool slaveIsSystemInternal() const = 0;
    virtual QString idType() const = 0;
    virtual QString idLabel() const = 0;
    virtual QStringList deviceMountPaths() const = 0;
    virtual bool deviceIsMounted() const = 0;
    virtual uint64_t partitionSize() const = 0;

    // ---- Methods. Each answers whether it succeeded; on failure the error's name and message.
    // "FilesystemMount": mounts with the file-system type and options; the answered mount path.
    virtual bool filesystemMount(const QString& type, const QStringList& options,
                                 QString* mountPath, QString* errorName, QString* errorMessage) = 0;
    // "FilesystemUnmount" with the options.
    virtual bool filesystemUnmount(const QStringList& options, QString* errorName,
                                   QString* errorMessage) = 0;

    // The mount paths as last seen (written by the hot plugger while it registers, mounts and
    // unmounts the partition).
    QStringList mountPathCache;
    // The display name ("MUSIC (USB 1)"); empty until named. Written under the hot plugger's
    // registry lock.
    QString displayName;

private:
    const QString m_objectPath;
};

using UDisksDevicePointer = std::shared_ptr<UDisksDeviceWithMountCache>;
Q_DECLARE_METATYPE(UDisksDevicePointer)
