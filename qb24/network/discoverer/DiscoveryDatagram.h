// DiscoveryDatagram: the payload of one discovery datagram (a Qt data stream at version 16,
// big-endian): the magic "zulD", the unit's UUID, host name, kind ("DISCOVERER_HOWDY_" greeting or
// "DISCOVERER_EXIT_" farewell), application id and version, and its directory server's TCP port.
// Decoding checks every string's byte count against the bytes left and refuses a datagram that
// does not hold all its fields. Plain values; any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

namespace zulDiscoverer {

extern const QString DiscoveryGreetingKind; // "DISCOVERER_HOWDY_"
extern const QString DiscoveryFarewellKind; // "DISCOVERER_EXIT_"

struct DiscoveryDatagram
{
    // A datagram longer than this is never sent.
    static constexpr int kMaximumSize = 512;

    QUuid uuid;
    QString name;
    QString type;
    QString appId;
    QString appVersion;
    quint16 port = 0;

    QByteArray encode() const;
    // False for a wrong magic, a string count that is odd or beyond the bytes left, or missing
    // fields; `out` is then unchanged.
    static bool decode(const QByteArray& bytes, DiscoveryDatagram& out);
};

} // namespace zulDiscoverer
