// zulNetworkExchange::Service: one exchange service (for example "Syncing") of another unit: the
// packet streams of its TCP connections to that unit. Users connect to readyRead, take packets
// with readPacket while packetsAvailable, and send with write on the connection that matches the
// host's lowest round-trip directory connection. The in-memory stand-in (MemoryService) overrides
// the packet operations.
// Threads: lives on the network exchange thread with its streams; packetsAvailable, readPacket and
// write may be called from any thread (readPacket and a blocking write hop to the network thread
// and wait; a non-blocking write from another thread is queued and answers false at once).
#pragma once

#include "network/exchange/PacketStream.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QUuid>

#include <atomic>
#include <functional>

namespace zulNetworkExchange {

class Host;

class Service : public QObject, public zul::refcounted
{
    Q_OBJECT

public:
    // A service without connections of its own (the base of the in-memory stand-in).
    explicit Service(const QString& name);
    // The service `name` of `host`, whose service server listens on `port` (0: not known).
    Service(const zul::refptr<Host>& host, const QString& name, quint16 port,
            const QUuid& localUuid);
    ~Service() override;

    // The service id.
    QString name() const { return m_name; }
    quint16 port() const { return m_port; }
    zul::weakptr<Host> host() const { return m_host; }
    // Ready while at least one connection is wrapped in a stream.
    virtual bool isReady() const;
    // The sockets of the streams that still exist.
    QList<QPointer<QTcpSocket>> sockets() const;
    // Wraps a connected service socket in a new packet stream (network thread).
    void addSocket(QTcpSocket* socket);
    // Closes and drops every stream (the host was removed); isReadyChanged when it had some.
    void dropStreams();

    // True when a received packet waits in any stream.
    virtual bool packetsAvailable() const;
    // The next received packet, oldest stream first; empty when none waits.
    virtual QByteArray readPacket();
    // Sends one packet; `blocking` false from another thread queues it and answers false.
    virtual bool write(const QByteArray& data, bool blocking);
    // Hands each received packet to `take`, oldest first, until none waits; empty packets are
    // skipped.
    void takePackets(const std::function<void(const QByteArray&)>& take);

public slots:
    bool writePacket(QByteArray data) { return write(data, true); }
    void writePacketNonBlocking(QByteArray data) { write(data, false); }
    void socketDisconnected(PacketStream* stream);
    void ipRemoved(QHostAddress address);
    void onSocketConnected();
    void onSocketError(QAbstractSocket::SocketError socketError);

signals:
    // Packets arrived.
    void readyRead();
    // The service became ready for packets, or stopped being ready.
    void isReadyChanged(zul::refptr<zulNetworkExchange::Service> service);
    // Bytes of written packets were handed to the system.
    void bytesWritten(qlonglong bytes);

private:
    bool runsElsewhere() const;
    bool writeHere(const QByteArray& data);
    QByteArray readHere();
    void countPackets();

    mutable QMutex m_mutex;
    zul::weakptr<Host> m_host;
    const QString m_name;
    const quint16 m_port = 0;
    QList<QPointer<PacketStream>> m_streams;
    const QUuid m_localUuid;
    // Received packets waiting in the streams, counted on the network thread.
    std::atomic<int> m_queued{0};
};

} // namespace zulNetworkExchange

Q_DECLARE_METATYPE(zul::refptr<zulNetworkExchange::Service>)
