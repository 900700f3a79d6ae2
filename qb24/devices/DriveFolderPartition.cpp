#include "devices/DriveFolderPartition.h"

#include <QFileInfo>
#include <QStorageInfo>

DriveFolderPartition::DriveFolderPartition(const QString& folder)
    : UDisksDeviceWithMountCache(folder)
{}

DriveFolderPartition::~DriveFolderPartition() = default;

bool DriveFolderPartition::folderExists() const
{
    const QFileInfo info(objectPath());
    return info.isDir() && !info.isSymLink();
}

QString DriveFolderPartition::idType() const
{
    if (!folderExists())
        return QString();
    return QString::fromUtf8(QStorageInfo(objectPath()).fileSystemType());
}

QString DriveFolderPartition::idLabel() const
{
    return QFileInfo(objectPath()).fileName();
}

QStringList DriveFolderPartition::deviceMountPaths() const
{
    if (!deviceIsMounted())
        return QStringList();
    return QStringList{objectPath()};
}

bool DriveFolderPartition::deviceIsMounted() const
{
    return m_mounted.load() && folderExists();
}

uint64_t DriveFolderPartition::partitionSize() const
{
    if (!folderExists())
        return 0;
    const qint64 total = QStorageInfo(objectPath()).bytesTotal();
    return total > 0 ? uint64_t(total) : 0;
}

bool DriveFolderPartition::filesystemMount(const QString& type, const QStringList& options,
                                           QString* mountPath, QString* errorName,
                                           QString* errorMessage)
{
    Q_UNUSED(type);
    Q_UNUSED(options);
    if (!folderExists()) {
        if (errorName)
            *errorName = QStringLiteral("org.freedesktop.UDisks.Error.Failed");
        if (errorMessage)
            *errorMessage = QStringLiteral("The drive folder is gone");
        return false;
    }
    m_mounted.store(true);
    if (mountPath)
        *mountPath = objectPath();
    return true;
}

bool DriveFolderPartition::filesystemUnmount(const QStringList& options, QString* errorName,
                                             QString* errorMessage)
{
    Q_UNUSED(options);
    Q_UNUSED(errorName);
    Q_UNUSED(errorMessage);
    m_mounted.store(false);
    return true;
}
