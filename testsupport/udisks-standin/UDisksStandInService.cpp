#include "UDisksStandInService.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

namespace {

const QString kManagerPath = QStringLiteral("/org/freedesktop/UDisks");
const QString kDevicePrefix = QStringLiteral("/org/freedesktop/UDisks/devices/");
const QString kManagerInterface = QStringLiteral("org.freedesktop.UDisks");
const QString kDeviceInterface = QStringLiteral("org.freedesktop.UDisks.Device");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

UDisksStandInService::UDisksStandInService(const QDBusConnection& connection,
                                           const QString& mediaRoot)
    : m_connection(connection), m_mediaRoot(mediaRoot)
{}

QString UDisksStandInService::introspect(const QString& path) const
{
    if (path == kManagerPath)
        return QStringLiteral(
            "<interface name=\"org.freedesktop.UDisks\">"
            "<method name=\"EnumerateDevices\"><arg type=\"ao\" direction=\"out\"/></method>"
            "<signal name=\"DeviceAdded\"><arg type=\"o\"/></signal>"
            "<signal name=\"DeviceRemoved\"><arg type=\"o\"/></signal></interface>");
    QString xml = QStringLiteral("<interface name=\"org.freedesktop.UDisks.Device\">");
    for (const QString& name : StandInDevice::propertyNames())
        xml += QStringLiteral("<property name=\"%1\" type=\"v\" access=\"read\"/>").arg(name);
    return xml + QStringLiteral("</interface>");
}

void UDisksStandInService::reply(const QDBusMessage& message, const QVariantList& arguments)
{
    QDBusMessage answer = message.createReply(arguments);
    m_connection.send(answer);
}

void UDisksStandInService::fail(const QDBusMessage& message, const char* name, const QString& text)
{
    m_connection.send(message.createErrorReply(QString::fromLatin1(name), text));
}

void UDisksStandInService::announce(const char* signal, const QString& path)
{
    QDBusMessage message =
        QDBusMessage::createSignal(kManagerPath, kManagerInterface, QString::fromLatin1(signal));
    message << QVariant::fromValue(QDBusObjectPath(path));
    m_connection.send(message);
}

bool UDisksStandInService::handleMessage(const QDBusMessage& message, const QDBusConnection&)
{
    const QString path = message.path();
    if (path == kManagerPath)
        return handleManager(message);
    auto it = m_devices.find(path);
    if (it == m_devices.end()) {
        fail(message, "org.freedesktop.DBus.Error.UnknownObject", QStringLiteral("No such device"));
        return true;
    }
    return handleDevice(it->second, message);
}

bool UDisksStandInService::handleManager(const QDBusMessage& message)
{
    const QString member = message.member();
    const QVariantList in = message.arguments();
    if (message.interface() == kManagerInterface && member == QLatin1String("EnumerateDevices")) {
        QList<QDBusObjectPath> paths;
        for (const auto& entry : m_devices)
            paths << QDBusObjectPath(entry.first);
        reply(message, {QVariant::fromValue(paths)});
        return true;
    }
    if (message.interface() == kPropertiesInterface && member == QLatin1String("Get")) {
        reply(message, {QVariant::fromValue(QDBusVariant(QStringLiteral("1.0.5-qbtest")))});
        return true;
    }
    if (message.interface() != QLatin1String(kControlInterface))
        return false;
    auto device = [&]() -> StandInDevice* {
        const QString target = in.value(0).value<QDBusObjectPath>().path();
        auto it = m_devices.find(target);
        return it == m_devices.end() ? nullptr : &it->second;
    };
    if (member == QLatin1String("AddDevice")) {
        const QJsonObject json = QJsonDocument::fromJson(in.value(0).toString().toUtf8()).object();
        StandInDevice added = StandInDevice::fromJson(json, kDevicePrefix);
        if (json.value(QStringLiteral("name")).toString().isEmpty() ||
            m_devices.count(added.path)) {
            fail(message, "org.qb24.Error", QStringLiteral("A device needs a new name"));
            return true;
        }
        const QString path = added.path;
        StandInDevice& stored = m_devices[path] = added;
        if (json.value(QStringLiteral("mounted")).toBool()) {
            QDBusMessage mountCall = QDBusMessage::createMethodCall(
                QString(), path, kDeviceInterface, QStringLiteral("FilesystemMount"));
            mountCall << stored.idType << QStringList();
            mount(stored, mountCall);
            stored.mountCalls.clear();
        }
        reply(message, {QVariant::fromValue(QDBusObjectPath(path))});
        announce("DeviceAdded", path);
        return true;
    }
    StandInDevice* target = device();
    if (!target) {
        fail(message, "org.qb24.Error", QStringLiteral("No such device"));
        return true;
    }
    if (member == QLatin1String("RemoveDevice")) {
        const QString path = target->path;
        takeFilesBack(*target);
        m_devices.erase(path);
        reply(message, {});
        announce("DeviceRemoved", path);
    } else if (member == QLatin1String("SetRefuseMount")) {
        target->refuseMount = in.value(1).toBool();
        reply(message, {});
    } else if (member == QLatin1String("SetKeepMounted")) {
        target->keepMounted = in.value(1).toBool();
        reply(message, {});
    } else if (member == QLatin1String("MountCalls")) {
        reply(message, {target->mountCalls});
    } else {
        return false;
    }
    return true;
}

bool UDisksStandInService::handleDevice(StandInDevice& device, const QDBusMessage& message)
{
    const QString member = message.member();
    const QVariantList in = message.arguments();
    if (message.interface() == kPropertiesInterface && member == QLatin1String("Get")) {
        const QVariant value = device.property(in.value(1).toString());
        if (!value.isValid()) {
            fail(message, "org.freedesktop.DBus.Error.InvalidArgs",
                 QStringLiteral("No such property"));
            return true;
        }
        reply(message, {QVariant::fromValue(QDBusVariant(value))});
        return true;
    }
    if (message.interface() == kPropertiesInterface && member == QLatin1String("GetAll")) {
        QVariantMap all;
        for (const QString& name : StandInDevice::propertyNames())
            all.insert(name, device.property(name));
        reply(message, {all});
        return true;
    }
    if (member == QLatin1String("FilesystemMount")) {
        m_connection.send(mount(device, message));
        return true;
    }
    if (member == QLatin1String("FilesystemUnmount")) {
        m_connection.send(unmount(device, message));
        return true;
    }
    return false;
}

QDBusMessage UDisksStandInService::mount(StandInDevice& device, const QDBusMessage& message)
{
    const QVariantList in = message.arguments();
    device.mountCalls << in.value(0).toString() + QLatin1Char('|') +
                             in.value(1).toStringList().join(QLatin1Char(','));
    if (device.refuseMount)
        return message.createErrorReply(QStringLiteral("org.freedesktop.UDisks.Error.Failed"),
                                        QStringLiteral("Mounting was refused"));
    if (device.mounted)
        return message.createErrorReply(
            QStringLiteral("org.freedesktop.UDisks.Error.FilesystemAlreadyMounted"),
            QStringLiteral("Already mounted"));
    QString name = device.idLabel.trimmed();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        name = device.path.section(QLatin1Char('/'), -1);
    QString target = QDir(m_mediaRoot).filePath(name);
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = QDir(m_mediaRoot).filePath(name + QLatin1Char('_') + QString::number(n));
    if (device.filesFolder.isEmpty() || !QDir().mkpath(m_mediaRoot) ||
        !QDir().rename(device.filesFolder, target))
        return message.createErrorReply(QStringLiteral("org.freedesktop.UDisks.Error.Failed"),
                                        QStringLiteral("The device's files cannot be mounted"));
    device.mountPath = target;
    device.mounted = true;
    return message.createReply(QVariantList{target});
}

QDBusMessage UDisksStandInService::unmount(StandInDevice& device, const QDBusMessage& message)
{
    if (!device.mounted)
        return message.createErrorReply(QStringLiteral("org.freedesktop.UDisks.Error.NotMounted"),
                                        QStringLiteral("Not mounted"));
    if (device.keepMounted)
        return message.createErrorReply(QStringLiteral("org.freedesktop.UDisks.Error.Busy"),
                                        QStringLiteral("The device is busy"));
    takeFilesBack(device);
    return message.createReply();
}

void UDisksStandInService::takeFilesBack(StandInDevice& device)
{
    if (!device.mounted)
        return;
    QDir().rename(device.mountPath, device.filesFolder);
    device.mounted = false;
    device.mountPath.clear();
}
