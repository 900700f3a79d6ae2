// PacketStream: one connected TCP socket as a two-way stream of packets, each a 4-byte big-endian
// signed length (0 to 65534) followed by that many payload bytes. The only framing of the network
// exchange's service connections: the owning service writes with sendPacket, takes packets with
// nextPacket and hears packetReady and disconnected. A length field out of range, or a queue of
// unread packets that reached its bound, ends the connection (the peer reconnects) instead of
// reading on out of step; the partly received payload is dropped.
//
// Threads: the stream, its socket and its owner live on the network exchange thread; every slot
// and signal runs there. No lock of its own.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

class PacketStream : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaximumPacketSize = 65534;
    // Packets received but not yet taken; beyond this the connection is ended.
    static constexpr int kMaximumQueuedPackets = 4096;

    explicit PacketStream(QPointer<QTcpSocket> socket);
    ~PacketStream() override;

    // Bytes of the packet in progress received so far: its length field once read, its payload
    // part, and what the socket holds unread.
    qint64 pendingBytes() const;
    // Length fields refused since construction (each ended the connection).
    int refusedLengths() const { return m_refusedLengths; }

signals:
    void packetReady();
    void disconnected(PacketStream* stream);
    void bytesWritten(qlonglong bytes);

public slots:
    void onReadyRead();
    int packetsAvailable();
    QByteArray nextPacket();
    bool sendPacket(QByteArray a);
    QTcpSocket* socket();
    void disconnectFromHost();
    void onSocketError(QAbstractSocket::SocketError error);
    void onSocketStateChanged(QAbstractSocket::SocketState state);
    void onSocketDisconnected();

private:
    void releaseSocket();
    // A refused length field or an overfull queue: the connection ends.
    void abandon();
    bool connected() const;

    QPointer<QTcpSocket> m_socket;
    bool m_headerRead = false;
    qint32 m_packetSize = 0;
    QByteArray m_partialPacket;
    QList<QByteArray> m_packets;
    int m_refusedLengths = 0;
};
