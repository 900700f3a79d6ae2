// DriveFolderPartition: a drive folder directly under the mount root standing in for a mounted
// partition where no UDisks service runs (a desktop): the folder is mounted while it exists and
// has not been unmounted, its mount path is the folder itself, its label the folder's name, its
// file-system type and size those of the file system that holds it. Unmounting only stops the
// hot plugger from using the folder. Any thread.
#pragma once

#include "devices/UDisksDeviceWithMountCache.h"

#include <atomic>

class DriveFolderPartition : public UDisksDeviceWithMountCache
{
public:
    // folder: the absolute, clean path of the drive folder (also the registry key).
    explicit DriveFolderPartition(const QString& folder);
    ~DriveFolderPartition() override;

    QString partitionType() const override { return QString(); }
    bool deviceIsPartition() const override { return true; }
    // The folder itself: it lies in no slot of the device configuration.
    QString nativePath() const override { return objectPath(); }
    bool slaveIsSystemInternal() const override { return false; }
    QString idType() const override;
    QString idLabel() const override;
    QStringList deviceMountPaths() const override;
    bool deviceIsMounted() const override;
    uint64_t partitionSize() const override;
    bool filesystemMount(const QString& type, const QStringList& options, QString* mountPath,
                         QString* errorName, QString* errorMessage) override;
    bool filesystemUnmount(const QStringList& options, QString* errorName,
                           QString* errorMessage) override;

private:
    bool folderExists() const;

    std::atomic<bool> m_mounted{true};
};
