#include "network/exchange/PacketStream.h"

#include "tables/LoggingCategories.h"

#include <QLoggingCategory>

PacketStream::PacketStream(QPointer<QTcpSocket> socket) : m_socket(socket)
{
    if (m_socket) {
        connect(m_socket.data(), &QIODevice::readyRead, this, &PacketStream::onReadyRead);
        connect(m_socket.data(), &QAbstractSocket::disconnected, this,
                &PacketStream::onSocketDisconnected);
        connect(m_socket.data(), &QAbstractSocket::stateChanged, this,
                &PacketStream::onSocketStateChanged);
        connect(m_socket.data(), SIGNAL(error(QAbstractSocket::SocketError)), this,
                SLOT(onSocketError(QAbstractSocket::SocketError)));
        connect(m_socket.data(), &QIODevice::bytesWritten, this, &PacketStream::bytesWritten);
    }
    onReadyRead();
}

PacketStream::~PacketStream()
{
    qCInfo(lcNetworkServicePacketstream) << "(destructor)" << this;
    if (m_socket)
        releaseSocket();
}

bool PacketStream::connected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void PacketStream::onReadyRead()
{
    if (!connected()) {
        qCWarning(lcNetworkServicePacketstream)
            << "Got onReadyRead from no longer connected socket!";
        emit disconnected(this);
        return;
    }
    for (;;) {
        if (!m_socket)
            return; // the connection ended while a packet was handed on
        if (!m_headerRead) {
            if (m_socket->bytesAvailable() < 4)
                return;
            char field[4];
            if (m_socket->read(field, 4) != 4) {
                qCCritical(lcNetworkServicePacketstream) << "Failed reading packet size. Skipping.";
                continue;
            }
            const qint32 size =
                qint32((quint32(quint8(field[0])) << 24) | (quint32(quint8(field[1])) << 16) |
                       (quint32(quint8(field[2])) << 8) | quint32(quint8(field[3])));
            if (size < 0 || size > kMaximumPacketSize) {
                qCCritical(lcNetworkServicePacketstream)
                    << (size < 0 ? "Negative packet size received."
                                 : "Invalidly large packet received.");
                abandon();
                return;
            }
            m_packetSize = size;
            m_partialPacket.clear();
            m_partialPacket.reserve(size);
            m_headerRead = true;
        } else {
            const qint64 missing = qint64(m_packetSize) - m_partialPacket.size();
            if (missing > 0) {
                if (m_socket->bytesAvailable() <= 0)
                    return;
                const QByteArray piece = m_socket->read(missing);
                m_partialPacket.append(piece);
            }
            if (m_partialPacket.size() == m_packetSize) {
                if (m_packets.size() >= kMaximumQueuedPackets) {
                    qCWarning(lcNetworkServicePacketstream)
                        << this << "Too many unread packets; the connection is ended.";
                    abandon();
                    return;
                }
                m_packets.append(m_partialPacket);
                m_partialPacket = QByteArray();
                m_headerRead = false;
                emit packetReady();
            }
        }
    }
}

void PacketStream::abandon()
{
    ++m_refusedLengths;
    m_headerRead = false;
    m_partialPacket = QByteArray();
    if (m_socket)
        releaseSocket();
    emit disconnected(this);
}

qint64 PacketStream::pendingBytes() const
{
    const qint64 unread = m_socket ? m_socket->bytesAvailable() : 0;
    return unread + (m_headerRead ? 4 + m_partialPacket.size() : 0);
}

int PacketStream::packetsAvailable()
{
    return m_packets.size();
}

QByteArray PacketStream::nextPacket()
{
    return m_packets.isEmpty() ? QByteArray() : m_packets.takeFirst();
}

bool PacketStream::sendPacket(QByteArray a)
{
    if (!connected()) {
        qCWarning(lcNetworkServicePacketstream) << "Tried sending packet via non-connected socket!";
        emit disconnected(this);
        return false;
    }
    if (a.size() >= 0x10000)
        qCCritical(lcNetworkServicePacketstream) << "Invalidly large packet sent.";
    const quint32 size = quint32(a.size());
    const char field[4] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    if (m_socket->write(field, 4) != 4) {
        qCWarning(lcNetworkServicePacketstream)
            << "bool PacketStream::sendPacket(const QByteArray&)"
            << "Failed to send packet size";
        return false;
    }
    if (m_socket->write(a) != a.size()) {
        qCWarning(lcNetworkServicePacketstream)
            << "bool PacketStream::sendPacket(const QByteArray&)"
            << "Failed to send packet";
        return false;
    }
    if (!connected()) {
        qCWarning(lcNetworkServicePacketstream)
            << "Tried sending packet via non-connected socket?!?!?!";
        emit disconnected(this);
        return false;
    }
    return true;
}

QTcpSocket* PacketStream::socket()
{
    return m_socket.data();
}

void PacketStream::disconnectFromHost()
{
    if (m_socket)
        m_socket->close();
}

void PacketStream::releaseSocket()
{
    QTcpSocket* socket = m_socket.data();
    m_socket.clear();
    if (!socket)
        return;
    disconnect(socket, nullptr, this, nullptr);
    disconnect(this, nullptr, socket, nullptr);
    socket->close();
    socket->deleteLater();
}

void PacketStream::onSocketError(QAbstractSocket::SocketError error)
{
    qCWarning(lcNetworkServicePacketstream)
        << this << "Socket error:" << error << ", will disconnect.";
    if (m_socket)
        releaseSocket();
    emit disconnected(this);
}

void PacketStream::onSocketStateChanged(QAbstractSocket::SocketState state)
{
    qCInfo(lcNetworkServicePacketstream) << this << "Socket state changed:" << state;
    if (state == QAbstractSocket::ConnectedState)
        return;
    if (m_socket)
        releaseSocket();
    emit disconnected(this);
}

void PacketStream::onSocketDisconnected()
{
    qCInfo(lcNetworkServicePacketstream) << this << "Socket disconnected";
    if (m_socket)
        releaseSocket();
}
