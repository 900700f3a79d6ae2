// StandInDevice: one block device of the UDisks 1 stand-in: the ten properties the player reads,
// the folder that holds its files while it is not mounted, and the test's controls (refuse the
// next mounts, keep it mounted on unmount). Plain data of the stand-in's one thread.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>

struct StandInDevice
{
    // From a test's JSON object: "name" (the object path's last part) and the property names of
    // UDisks ("PartitionType", "DeviceIsPartition", "NativePath", "PartitionSlave" as a device
    // name, "DeviceIsSystemInternal", "IdType", "IdLabel", "PartitionSize"), "files" (the folder
    // of its content), "mounted" (mounted at once), "refuseMount" and "keepMounted" (the
    // controls' start values).
    static StandInDevice fromJson(const QJsonObject& json, const QString& pathPrefix);

    // The value of a UDisks device property as D-Bus carries it; invalid for an unknown name.
    QVariant property(const QString& name) const;
    // Every property this stand-in publishes.
    static const QStringList& propertyNames();

    QString path;
    QString partitionType;
    bool isPartition = true;
    QString nativePath;
    QString slave;
    bool systemInternal = false;
    QString idType;
    QString idLabel;
    qulonglong size = 0;
    QString filesFolder;
    QString mountPath;
    bool mounted = false;
    bool refuseMount = false;
    bool keepMounted = false;
    // "type|option,option" per mount request.
    QStringList mountCalls;
};
