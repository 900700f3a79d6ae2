#include "StandInDevice.h"

#include <QDBusObjectPath>

StandInDevice StandInDevice::fromJson(const QJsonObject& json, const QString& pathPrefix)
{
    StandInDevice device;
    device.path = pathPrefix + json.value(QStringLiteral("name")).toString();
    device.partitionType = json.value(QStringLiteral("PartitionType")).toString();
    device.isPartition = json.value(QStringLiteral("DeviceIsPartition")).toBool(true);
    device.nativePath = json.value(QStringLiteral("NativePath")).toString();
    const QString slave = json.value(QStringLiteral("PartitionSlave")).toString();
    device.slave = slave.isEmpty() ? QStringLiteral("/") : pathPrefix + slave;
    device.systemInternal = json.value(QStringLiteral("DeviceIsSystemInternal")).toBool(false);
    device.idType = json.value(QStringLiteral("IdType")).toString();
    device.idLabel = json.value(QStringLiteral("IdLabel")).toString();
    device.size = qulonglong(json.value(QStringLiteral("PartitionSize")).toDouble(0));
    device.filesFolder = json.value(QStringLiteral("files")).toString();
    device.refuseMount = json.value(QStringLiteral("refuseMount")).toBool(false);
    device.keepMounted = json.value(QStringLiteral("keepMounted")).toBool(false);
    return device;
}

const QStringList& StandInDevice::propertyNames()
{
    static const QStringList names{QStringLiteral("PartitionType"),
                                   QStringLiteral("DeviceIsPartition"),
                                   QStringLiteral("NativePath"),
                                   QStringLiteral("PartitionSlave"),
                                   QStringLiteral("DeviceIsSystemInternal"),
                                   QStringLiteral("IdType"),
                                   QStringLiteral("IdLabel"),
                                   QStringLiteral("DeviceMountPaths"),
                                   QStringLiteral("DeviceIsMounted"),
                                   QStringLiteral("PartitionSize")};
    return names;
}

QVariant StandInDevice::property(const QString& name) const
{
    if (name == QLatin1String("PartitionType"))
        return partitionType;
    if (name == QLatin1String("DeviceIsPartition"))
        return isPartition;
    if (name == QLatin1String("NativePath"))
        return nativePath;
    if (name == QLatin1String("PartitionSlave"))
        return QVariant::fromValue(QDBusObjectPath(slave));
    if (name == QLatin1String("DeviceIsSystemInternal"))
        return systemInternal;
    if (name == QLatin1String("IdType"))
        return idType;
    if (name == QLatin1String("IdLabel"))
        return idLabel;
    if (name == QLatin1String("DeviceMountPaths"))
        return mounted ? QStringList{mountPath} : QStringList();
    if (name == QLatin1String("DeviceIsMounted"))
        return mounted;
    if (name == QLatin1String("PartitionSize"))
        return QVariant::fromValue(size);
    return QVariant();
}
