// DirectoryServerMessage: the only content of a directory connection between two units and the
// first message of every service connection (a Qt data stream at version 16, big-endian, no length
// prefix), with the address rules the exchange shares: the same host address across IPv4 and its
// mapped IPv6 form, the local Ethernet and loopback address entries, and the TCP connections still
// missing between this unit's subnets and another unit's addresses. Plain values and functions;
// any thread.
#pragma once

#include <QDebug>
#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QUuid>

class QIODevice;

struct DirectoryServerMessage
{
    enum Type : qint32 { kServiceInfo = 0, kPing = 1, kWhois = 2 };
    // The longest service id a reader accepts, in UTF-16 code units.
    static constexpr quint32 kMaximumServiceIdLength = 256;

    qint32 type = kWhois;
    QUuid uuid;
    QString serviceId;
    quint16 port = 0;
    QUuid echoUuid;
    qint64 timestamp = 0;

    // The bytes the message takes on the wire.
    int wireSize() const;
};

// Writes the fields of the message's type.
void writeDirectoryServerMessage(QIODevice* device, const DirectoryServerMessage& message);
// Reads one message as it comes (the stream's status is not tested; use the reader below on
// connections).
DirectoryServerMessage readDirectoryServerMessage(QIODevice* device);

// Reads a message only once all of its bytes are there.
enum class DirectoryReadResult { Complete, Incomplete, Malformed };
// Complete: the message is taken from the device. Incomplete: nothing is taken. Malformed: an
// unknown type or a service id longer than the limit (or not a whole number of code units);
// nothing is taken and the connection should end.
DirectoryReadResult tryReadDirectoryServerMessage(QIODevice* device,
                                                  DirectoryServerMessage& message);

QDebug operator<<(QDebug debug, const DirectoryServerMessage& message);

// One TCP connection to open from `local` to `remote`.
struct AddressPair
{
    QHostAddress local;
    QHostAddress remote;
};

bool isSameHostAddress(const QHostAddress& a, const QHostAddress& b);
// The address entries of every Ethernet and loopback interface, in interface order.
QList<QNetworkAddressEntry> localAddressEntries();
// For each remote address, the local addresses on its subnet that have no living socket to it on
// `port` yet.
QList<AddressPair> missingConnections(const QList<QHostAddress>& remoteAddresses,
                                      const QList<QPointer<QTcpSocket>>& sockets, quint16 port,
                                      const QList<QNetworkAddressEntry>& localEntries);
