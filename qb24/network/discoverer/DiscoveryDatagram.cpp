#include "network/discoverer/DiscoveryDatagram.h"

#include <QDataStream>

namespace zulDiscoverer {

const QString DiscoveryGreetingKind = QStringLiteral("DISCOVERER_HOWDY_");
const QString DiscoveryFarewellKind = QStringLiteral("DISCOVERER_EXIT_");

namespace {

constexpr char kMagic[4] = {'z', 'u', 'l', 'D'};

// Reads a QString checked against the bytes left: a null string (0xFFFFFFFF) or an even count
// that fits.
bool readCheckedString(const QByteArray& bytes, int& offset, QString& out)
{
    if (bytes.size() - offset < 4)
        return false;
    const quint32 count =
        (quint32(quint8(bytes[offset])) << 24) | (quint32(quint8(bytes[offset + 1])) << 16) |
        (quint32(quint8(bytes[offset + 2])) << 8) | quint32(quint8(bytes[offset + 3]));
    offset += 4;
    if (count == 0xFFFFFFFFu) {
        out = QString();
        return true;
    }
    if (count % 2 != 0 || count > quint32(bytes.size() - offset))
        return false;
    QString text(int(count / 2), Qt::Uninitialized);
    for (int i = 0; i < text.size(); ++i) {
        const int at = offset + 2 * i;
        text[i] = QChar(ushort((quint8(bytes[at]) << 8) | quint8(bytes[at + 1])));
    }
    offset += int(count);
    out = text;
    return true;
}

} // namespace

QByteArray DiscoveryDatagram::encode() const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_4);
    for (char c : kMagic)
        stream << qint8(c);
    stream << uuid << name << type << appId << appVersion << qint16(port);
    return bytes;
}

bool DiscoveryDatagram::decode(const QByteArray& bytes, DiscoveryDatagram& out)
{
    if (bytes.size() < 20 || !bytes.startsWith(QByteArray(kMagic, 4)))
        return false;
    DiscoveryDatagram datagram;
    datagram.uuid = QUuid::fromRfc4122(bytes.mid(4, 16));
    int offset = 20;
    if (!readCheckedString(bytes, offset, datagram.name) ||
        !readCheckedString(bytes, offset, datagram.type) ||
        !readCheckedString(bytes, offset, datagram.appId) ||
        !readCheckedString(bytes, offset, datagram.appVersion) || bytes.size() - offset < 2)
        return false;
    datagram.port = quint16((quint8(bytes[offset]) << 8) | quint8(bytes[offset + 1]));
    out = datagram;
    return true;
}

} // namespace zulDiscoverer
