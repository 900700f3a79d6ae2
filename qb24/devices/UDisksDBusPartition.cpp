#include "devices/UDisksDBusPartition.h"

#include "UDisksDevice.h"
#include "tables/UDisksConstants.h"

UDisksDBusPartition::UDisksDBusPartition(const QString& objectPath,
                                         const QDBusConnection& connection)
    : UDisksDeviceWithMountCache(objectPath), m_connection(connection),
      m_proxy(std::make_unique<UDisksDevice>(tables::kUDisksServiceName, objectPath, connection))
{
    m_proxy->setTimeout(kPropertyTimeoutMs);
}

UDisksDBusPartition::~UDisksDBusPartition() = default;

template <class Read>
auto UDisksDBusPartition::read(Read read) const
{
    std::lock_guard<std::mutex> lock(m_callMutex);
    return read(*m_proxy);
}

bool UDisksDBusPartition::finish(QDBusPendingCall call, QString* errorName, QString* errorMessage)
{
    call.waitForFinished();
    m_proxy->setTimeout(kPropertyTimeoutMs);
    if (!call.isError())
        return true;
    if (errorName)
        *errorName = call.error().name();
    if (errorMessage)
        *errorMessage = call.error().message();
    return false;
}

QString UDisksDBusPartition::partitionType() const
{
    return read([](UDisksDevice& proxy) { return proxy.partitionType(); });
}

bool UDisksDBusPartition::deviceIsPartition() const
{
    return read([](UDisksDevice& proxy) { return proxy.deviceIsPartition(); });
}

QString UDisksDBusPartition::nativePath() const
{
    return read([](UDisksDevice& proxy) { return proxy.nativePath(); });
}

bool UDisksDBusPartition::slaveIsSystemInternal() const
{
    const QDBusObjectPath slave = read([](UDisksDevice& proxy) { return proxy.partitionSlave(); });
    if (slave.path().isEmpty())
        return false;
    UDisksDevice drive(tables::kUDisksServiceName, slave.path(), m_connection);
    drive.setTimeout(kPropertyTimeoutMs);
    return drive.deviceIsSystemInternal();
}

QString UDisksDBusPartition::idType() const
{
    return read([](UDisksDevice& proxy) { return proxy.idType(); });
}

QString UDisksDBusPartition::idLabel() const
{
    return read([](UDisksDevice& proxy) { return proxy.idLabel(); });
}

QStringList UDisksDBusPartition::deviceMountPaths() const
{
    return read([](UDisksDevice& proxy) { return proxy.deviceMountPaths(); });
}

bool UDisksDBusPartition::deviceIsMounted() const
{
    return read([](UDisksDevice& proxy) { return proxy.deviceIsMounted(); });
}

uint64_t UDisksDBusPartition::partitionSize() const
{
    return read([](UDisksDevice& proxy) { return proxy.partitionSize(); });
}

bool UDisksDBusPartition::filesystemMount(const QString& type, const QStringList& options,
                                          QString* mountPath, QString* errorName,
                                          QString* errorMessage)
{
    std::lock_guard<std::mutex> lock(m_callMutex);
    m_proxy->setTimeout(kMountTimeoutMs);
    QDBusPendingReply<QString> reply = m_proxy->FilesystemMount(type, options);
    if (!finish(reply, errorName, errorMessage))
        return false;
    if (mountPath)
        *mountPath = reply.value();
    return true;
}

bool UDisksDBusPartition::filesystemUnmount(const QStringList& options, QString* errorName,
                                            QString* errorMessage)
{
    std::lock_guard<std::mutex> lock(m_callMutex);
    m_proxy->setTimeout(kUnmountTimeoutMs);
    return finish(m_proxy->FilesystemUnmount(options), errorName, errorMessage);
}
