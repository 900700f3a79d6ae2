// UDisksDBusPartition: a partition that the UDisks 1 daemon reports on the system bus, read and
// mounted through the generated "org.freedesktop.UDisks.Device" proxy. Every property read is a
// synchronous D-Bus call with a short time-out; an unreadable property reads as false, 0 or
// empty. Mounting and unmounting wait for the daemon's reply, longer. Shared by the hot plugger's
// registry, its pool tasks and query callers through std::shared_ptr: any thread may use it, one
// call at a time (a call from another thread waits for the running one).
#pragma once

#include "devices/UDisksDeviceWithMountCache.h"

#include <QDBusConnection>
#include <QDBusPendingCall>

#include <memory>
#include <mutex>

class UDisksDevice;

class UDisksDBusPartition : public UDisksDeviceWithMountCache
{
public:
    // Time limits of the calls: property reads, mounting, unmounting.
    static constexpr int kPropertyTimeoutMs = 2000;
    static constexpr int kMountTimeoutMs = 15000;
    static constexpr int kUnmountTimeoutMs = 5000;

    UDisksDBusPartition(const QString& objectPath, const QDBusConnection& connection);
    ~UDisksDBusPartition() override;

    QString partitionType() const override;
    bool deviceIsPartition() const override;
    QString nativePath() const override;
    // "DeviceIsSystemInternal" of the drive "PartitionSlave" names.
    bool slaveIsSystemInternal() const override;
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
    // Runs one property read under the call lock.
    template <class Read>
    auto read(Read read) const;
    // Waits for a method call (the caller holds the call lock), puts the read time-out back and
    // answers whether it succeeded, with the error's name and message otherwise.
    bool finish(QDBusPendingCall call, QString* errorName, QString* errorMessage);

    QDBusConnection m_connection;
    mutable std::mutex m_callMutex;
    std::unique_ptr<UDisksDevice> m_proxy;
};
