#include "network/exchange/DirectoryServerMessage.h"

#include <QDataStream>
#include <QIODevice>
#include <QNetworkInterface>

namespace {

constexpr int kHeaderBytes = 4 + 16;

quint32 bigEndian32(const QByteArray& bytes, int offset)
{
    return (quint32(quint8(bytes[offset])) << 24) | (quint32(quint8(bytes[offset + 1])) << 16) |
           (quint32(quint8(bytes[offset + 2])) << 8) | quint32(quint8(bytes[offset + 3]));
}

QHostAddress ipv6Form(const QHostAddress& address)
{
    return QHostAddress(address.toIPv6Address());
}

} // namespace

int DirectoryServerMessage::wireSize() const
{
    switch (type) {
    case kServiceInfo:
        return kHeaderBytes + 4 + (serviceId.isNull() ? 0 : 2 * serviceId.size()) + 2;
    case kPing: return kHeaderBytes + 16 + 8;
    default: return kHeaderBytes;
    }
}

void writeDirectoryServerMessage(QIODevice* device, const DirectoryServerMessage& message)
{
    QDataStream stream(device);
    stream.setVersion(QDataStream::Qt_5_4);
    stream << message.type << message.uuid;
    if (message.type == DirectoryServerMessage::kServiceInfo)
        stream << message.serviceId << qint16(message.port);
    else if (message.type == DirectoryServerMessage::kPing)
        stream << message.echoUuid << message.timestamp;
}

DirectoryServerMessage readDirectoryServerMessage(QIODevice* device)
{
    DirectoryServerMessage message;
    QDataStream stream(device);
    stream.setVersion(QDataStream::Qt_5_4);
    stream >> message.type >> message.uuid;
    if (message.type == DirectoryServerMessage::kServiceInfo) {
        qint16 port = 0;
        stream >> message.serviceId >> port;
        message.port = quint16(port);
    } else if (message.type == DirectoryServerMessage::kPing) {
        stream >> message.echoUuid >> message.timestamp;
    }
    return message;
}

DirectoryReadResult tryReadDirectoryServerMessage(QIODevice* device,
                                                  DirectoryServerMessage& message)
{
    const QByteArray head = device->peek(kHeaderBytes + 4);
    if (head.size() < 4)
        return DirectoryReadResult::Incomplete;
    const qint32 type = qint32(bigEndian32(head, 0));
    qint64 needed = kHeaderBytes;
    if (type == DirectoryServerMessage::kPing) {
        needed += 24;
    } else if (type == DirectoryServerMessage::kServiceInfo) {
        if (head.size() < kHeaderBytes + 4)
            return DirectoryReadResult::Incomplete;
        const quint32 length = bigEndian32(head, kHeaderBytes);
        if (length != 0xFFFFFFFFu &&
            (length % 2 != 0 || length > 2 * DirectoryServerMessage::kMaximumServiceIdLength))
            return DirectoryReadResult::Malformed;
        needed += 4 + (length == 0xFFFFFFFFu ? 0 : qint64(length)) + 2;
    } else if (type != DirectoryServerMessage::kWhois) {
        return DirectoryReadResult::Malformed;
    }
    if (device->bytesAvailable() < needed)
        return DirectoryReadResult::Incomplete;
    message = readDirectoryServerMessage(device);
    return DirectoryReadResult::Complete;
}

QDebug operator<<(QDebug debug, const DirectoryServerMessage& message)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "DirectoryServerMessage(" << message.uuid << ",";
    switch (message.type) {
    case DirectoryServerMessage::kServiceInfo:
        debug << "kServiceInfo," << message.port << "," << message.serviceId;
        break;
    case DirectoryServerMessage::kPing:
        debug << "kPing," << message.echoUuid << "," << message.timestamp;
        break;
    case DirectoryServerMessage::kWhois: debug << "kWhois"; break;
    default: debug << "unknown type"; break;
    }
    debug << ")";
    return debug;
}

bool isSameHostAddress(const QHostAddress& a, const QHostAddress& b)
{
    return ipv6Form(a) == ipv6Form(b);
}

QList<QNetworkAddressEntry> localAddressEntries()
{
    QList<QNetworkAddressEntry> entries;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (interface.type() == QNetworkInterface::Ethernet ||
            interface.type() == QNetworkInterface::Loopback)
            entries += interface.addressEntries();
    }
    return entries;
}

QList<AddressPair> missingConnections(const QList<QHostAddress>& remoteAddresses,
                                      const QList<QPointer<QTcpSocket>>& sockets, quint16 port,
                                      const QList<QNetworkAddressEntry>& localEntries)
{
    QList<AddressPair> pairs;
    for (const QHostAddress& remote : remoteAddresses) {
        if (remote.isNull())
            continue;
        const Q_IPV6ADDR r = remote.toIPv6Address();
        for (const QNetworkAddressEntry& entry : localEntries) {
            const QHostAddress local = entry.ip();
            const QHostAddress mask = entry.netmask();
            if (local.isNull() || mask.isNull())
                continue;
            // IPv4 addresses and masks compare in their IPv4-mapped forms.
            const Q_IPV6ADDR m = mask.toIPv6Address();
            const Q_IPV6ADDR l = local.toIPv6Address();
            bool sameSubnet = true;
            for (int i = 0; i < 16 && sameSubnet; ++i)
                sameSubnet = (r[i] & m[i]) == (l[i] & m[i]);
            if (!sameSubnet)
                continue;
            bool connected = false;
            for (const QPointer<QTcpSocket>& socket : sockets) {
                if (socket && socket->peerPort() == port &&
                    isSameHostAddress(socket->peerAddress(), remote) &&
                    isSameHostAddress(socket->localAddress(), local)) {
                    connected = true;
                    break;
                }
            }
            if (!connected)
                pairs.append(AddressPair{local, remote});
        }
    }
    return pairs;
}
