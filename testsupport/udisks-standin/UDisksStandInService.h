// UDisksStandInService: answers, on a private bus, as the UDisks 1 daemon does for the members the
// player uses: the manager "/org/freedesktop/UDisks" (EnumerateDevices, DeviceAdded,
// DeviceRemoved) and its devices "/org/freedesktop/UDisks/devices/<name>" (their properties,
// FilesystemMount, FilesystemUnmount). Mounting moves the device's files into a folder named after
// its label under the media root, unmounting moves them back. Tests add and remove devices and
// steer mounting through the interface "org.qb24.UDisksStandIn" of the manager object. Runs on the
// stand-in's main thread.
#pragma once

#include "StandInDevice.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>

#include <map>

class UDisksStandInService : public QDBusVirtualObject
{
    Q_OBJECT

public:
    static constexpr const char* kControlInterface = "org.qb24.UDisksStandIn";

    UDisksStandInService(const QDBusConnection& connection, const QString& mediaRoot);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    bool handleManager(const QDBusMessage& message);
    bool handleDevice(StandInDevice& device, const QDBusMessage& message);
    void reply(const QDBusMessage& message, const QVariantList& arguments);
    void fail(const QDBusMessage& message, const char* name, const QString& text);
    QDBusMessage mount(StandInDevice& device, const QDBusMessage& message);
    QDBusMessage unmount(StandInDevice& device, const QDBusMessage& message);
    // Moves the files back out of the media root.
    void takeFilesBack(StandInDevice& device);
    void announce(const char* signal, const QString& path);

    QDBusConnection m_connection;
    QString m_mediaRoot;
    std::map<QString, StandInDevice> m_devices;
};
