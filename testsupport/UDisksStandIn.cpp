#include "testsupport/UDisksStandIn.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QJsonDocument>
#include <QUuid>

namespace qbtest {

namespace {

constexpr int kControlTimeoutMs = 20000;

} // namespace

UDisksStandIn::UDisksStandIn(const QString& mediaRoot)
    : m_mediaRoot(mediaRoot), m_connectionName(QStringLiteral("qbtest-udisks-") +
                                               QUuid::createUuid().toString(QUuid::Id128))
{}

UDisksStandIn::~UDisksStandIn()
{
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_daemon.stop();
}

bool UDisksStandIn::start()
{
    const QByteArray service = "[D-BUS Service]\nName=org.freedesktop.UDisks\nExec=\"" +
                               QByteArray(QB_UDISKS_STANDIN) + "\" --media \"" +
                               m_mediaRoot.toUtf8() + "\"\n";
    if (!m_services.writeFile(QStringLiteral("org.freedesktop.UDisks.service"), service))
        return false;
    m_daemon.setServiceDirectory(m_services.path());
    if (!m_daemon.start())
        return false;
    return QDBusConnection::connectToBus(m_daemon.address(), m_connectionName).isConnected();
}

QDBusConnection UDisksStandIn::connection() const
{
    return QDBusConnection(m_connectionName);
}

QString UDisksStandIn::devicePath(const QString& name)
{
    return QStringLiteral("/org/freedesktop/UDisks/devices/") + name;
}

bool UDisksStandIn::control(const char* method, const QVariantList& arguments, QVariantList* out)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.UDisks"), QStringLiteral("/org/freedesktop/UDisks"),
        QStringLiteral("org.qb24.UDisksStandIn"), QString::fromLatin1(method));
    call.setArguments(arguments);
    const QDBusMessage answer = connection().call(call, QDBus::Block, kControlTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage)
        return false;
    if (out)
        *out = answer.arguments();
    return true;
}

QString UDisksStandIn::addDevice(const QJsonObject& device)
{
    QVariantList out;
    if (!control("AddDevice",
                 {QString::fromUtf8(QJsonDocument(device).toJson(QJsonDocument::Compact))}, &out))
        return QString();
    return out.value(0).value<QDBusObjectPath>().path();
}

bool UDisksStandIn::removeDevice(const QString& path)
{
    return control("RemoveDevice", {QVariant::fromValue(QDBusObjectPath(path))});
}

bool UDisksStandIn::setRefuseMount(const QString& path, bool refuse)
{
    return control("SetRefuseMount", {QVariant::fromValue(QDBusObjectPath(path)), refuse});
}

bool UDisksStandIn::setKeepMounted(const QString& path, bool keep)
{
    return control("SetKeepMounted", {QVariant::fromValue(QDBusObjectPath(path)), keep});
}

QStringList UDisksStandIn::mountCalls(const QString& path)
{
    QVariantList out;
    if (!control("MountCalls", {QVariant::fromValue(QDBusObjectPath(path))}, &out))
        return QStringList();
    return out.value(0).toStringList();
}

} // namespace qbtest
