// The UDisks 1 stand-in of the tests, seen from the test: a private bus daemon whose activation
// file starts the stand-in program (testsupport/udisks-standin) on demand, a connection to that
// bus, and the stand-in's controls: add devices (described as JSON, with a folder of files that a
// mount moves into the media root), pull them out, refuse mounts, keep them mounted on unmount,
// and read back the mount requests. The first call that reaches the stand-in starts it (so does
// the player's StartServiceByName, which then answers 1). Used on the test's thread.
#pragma once

#include "testsupport/DBusDaemon.h"
#include "testsupport/TempDir.h"

#include <QDBusConnection>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace qbtest {

class UDisksStandIn
{
public:
    // Mounted devices appear in folders under `mediaRoot`.
    explicit UDisksStandIn(const QString& mediaRoot);
    ~UDisksStandIn();

    // Starts the bus with the stand-in's activation file; false when it cannot.
    bool start();
    QString address() const { return m_daemon.address(); }
    // A connection of the test to the bus (unique per stand-in).
    QDBusConnection connection() const;
    // The object path a device of that name has.
    static QString devicePath(const QString& name);

    // Adds a device and announces it ("DeviceAdded"); its object path, empty on failure.
    QString addDevice(const QJsonObject& device);
    // Pulls a device out: its files leave the media root, "DeviceRemoved" is announced.
    bool removeDevice(const QString& path);
    bool setRefuseMount(const QString& path, bool refuse);
    bool setKeepMounted(const QString& path, bool keep);
    // "type|option,option" per mount request the device had.
    QStringList mountCalls(const QString& path);

private:
    bool control(const char* method, const QVariantList& arguments, QVariantList* out = nullptr);

    TempDir m_services;
    DBusDaemon m_daemon;
    QString m_mediaRoot;
    QString m_connectionName;
};

} // namespace qbtest
