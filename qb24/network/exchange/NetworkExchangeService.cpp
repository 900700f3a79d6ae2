#include "network/exchange/NetworkExchangeService.h"

#include "network/exchange/DirectoryServerMessage.h"
#include "network/exchange/NetworkExchangeHost.h"

#include "tables/LoggingCategories.h"

#include <QLoggingCategory>
#include <QThread>

namespace zulNetworkExchange {

namespace {
constexpr const char* kWriteFunction =
    "bool zulNetworkExchange::Service::write(const QByteArray&, bool)";
}

Service::Service(const QString& name) : m_name(name) {}

Service::Service(const zul::refptr<Host>& host, const QString& name, quint16 port,
                 const QUuid& localUuid)
    : m_host(host), m_name(name), m_port(port), m_localUuid(localUuid)
{}

Service::~Service()
{
    QMutexLocker lock(&m_mutex);
    for (const QPointer<PacketStream>& stream : qAsConst(m_streams))
        if (stream) {
            disconnect(stream.data(), nullptr, this, nullptr);
            stream->deleteLater();
        }
    m_streams.clear();
}

bool Service::isReady() const
{
    QMutexLocker lock(&m_mutex);
    return !m_streams.isEmpty();
}

QList<QPointer<QTcpSocket>> Service::sockets() const
{
    QMutexLocker lock(&m_mutex);
    QList<QPointer<QTcpSocket>> result;
    for (const QPointer<PacketStream>& stream : m_streams)
        if (stream && stream->socket())
            result.append(QPointer<QTcpSocket>(stream->socket()));
    return result;
}

bool Service::runsElsewhere() const
{
    QThread* own = thread();
    return own && own != QThread::currentThread() && own->isRunning();
}

void Service::countPackets()
{
    int queued = 0;
    QMutexLocker lock(&m_mutex);
    for (const QPointer<PacketStream>& stream : qAsConst(m_streams))
        if (stream)
            queued += stream->packetsAvailable();
    m_queued.store(queued);
}

void Service::addSocket(QTcpSocket* socket)
{
    if (!socket)
        return;
    disconnect(socket, nullptr, this, nullptr);
    disconnect(this, nullptr, socket, nullptr);
    // The stream reads at once what the socket already holds; its packets are counted below.
    auto* stream = new PacketStream(QPointer<QTcpSocket>(socket));
    stream->setObjectName(m_name + QStringLiteral("_stream_") + socket->peerAddress().toString());
    qCInfo(lcNetworkServicePacketstream)
        << "(new Stream)" << stream << socket->localAddress() << "=>" << socket->peerAddress();
    connect(stream, &PacketStream::packetReady, this, [this] {
        countPackets();
        emit readyRead();
    });
    connect(stream, &PacketStream::disconnected, this, &Service::socketDisconnected);
    connect(stream, &PacketStream::bytesWritten, this, &Service::bytesWritten);
    bool becameReady = false;
    {
        QMutexLocker lock(&m_mutex);
        becameReady = m_streams.isEmpty();
        m_streams.append(QPointer<PacketStream>(stream));
    }
    countPackets();
    if (becameReady)
        emit isReadyChanged(zul::refptr<Service>(this));
    if (stream->packetsAvailable() > 0)
        emit readyRead();
    qCDebug(lcNetworkService) << m_name << "connected to host:" << socket->peerAddress()
                              << socket->peerPort();
}

void Service::dropStreams()
{
    QList<QPointer<PacketStream>> streams;
    {
        QMutexLocker lock(&m_mutex);
        streams.swap(m_streams);
    }
    for (const QPointer<PacketStream>& stream : qAsConst(streams))
        if (stream) {
            disconnect(stream.data(), nullptr, this, nullptr);
            if (QTcpSocket* socket = stream->socket())
                socket->close();
            stream->deleteLater();
        }
    countPackets();
    if (!streams.isEmpty())
        emit isReadyChanged(zul::refptr<Service>(this));
}

bool Service::packetsAvailable() const
{
    return m_queued.load() > 0;
}

QByteArray Service::readPacket()
{
    if (runsElsewhere()) {
        QByteArray result;
        QMetaObject::invokeMethod(
            this, [this, &result] { result = readHere(); }, Qt::BlockingQueuedConnection);
        return result;
    }
    return readHere();
}

void Service::takePackets(const std::function<void(const QByteArray&)>& take)
{
    while (packetsAvailable()) {
        const QByteArray packet = readPacket();
        if (!packet.isEmpty())
            take(packet);
    }
}

QByteArray Service::readHere()
{
    QByteArray found;
    {
        QMutexLocker lock(&m_mutex);
        for (const QPointer<PacketStream>& stream : qAsConst(m_streams)) {
            while (stream && stream->packetsAvailable() > 0) {
                QByteArray packet = stream->nextPacket();
                if (!packet.isEmpty()) {
                    found = packet;
                    break;
                }
            }
            if (!found.isEmpty())
                break;
        }
    }
    countPackets();
    return found;
}

bool Service::write(const QByteArray& data, bool blocking)
{
    if (runsElsewhere()) {
        if (!blocking) {
            QMetaObject::invokeMethod(
                this, [this, data] { writeHere(data); }, Qt::QueuedConnection);
            return false;
        }
        bool result = false;
        QMetaObject::invokeMethod(
            this, [this, &data, &result] { result = writeHere(data); },
            Qt::BlockingQueuedConnection);
        return result;
    }
    return writeHere(data);
}

bool Service::writeHere(const QByteArray& data)
{
    QMutexLocker lock(&m_mutex);
    const zul::refptr<Host> host = m_host.lock();
    if (!host) {
        qCWarning(lcNetworkDirectory)
            << kWriteFunction << "failed because host no longer available";
        return false;
    }
    const AddressPair preferred = host->lowestPingConnection();
    if (m_streams.isEmpty()) {
        qCWarning(lcNetworkDirectory) << kWriteFunction << "failed to write, no streams available";
        return false;
    }
    if (preferred.local.isNull() || preferred.remote.isNull()) {
        qCWarning(lcNetworkDirectory)
            << kWriteFunction
            << "failed because there is no lowest ping connection (Remote Id:" << host->uuid()
            << ")";
        return false;
    }
    for (const QPointer<PacketStream>& stream : qAsConst(m_streams)) {
        QTcpSocket* socket = stream ? stream->socket() : nullptr;
        if (!socket)
            continue;
        if (isSameHostAddress(socket->localAddress(), preferred.local) &&
            isSameHostAddress(socket->peerAddress(), preferred.remote))
            return stream->sendPacket(data);
    }
    // No stream on the preferred pair: the oldest one carries the packet, and the caller hears
    // that the preferred connection was not used.
    if (const QPointer<PacketStream>& first = m_streams.first())
        first->sendPacket(data);
    return false;
}

void Service::socketDisconnected(PacketStream* stream)
{
    {
        QMutexLocker lock(&m_mutex);
        bool found = false;
        for (int i = m_streams.size() - 1; i >= 0; --i)
            if (m_streams.at(i).data() == stream || !m_streams.at(i)) {
                m_streams.removeAt(i);
                found = true;
            }
        if (found && stream) {
            disconnect(stream, nullptr, this, nullptr);
            stream->deleteLater();
        }
    }
    countPackets();
    emit isReadyChanged(zul::refptr<Service>(this));
}

void Service::ipRemoved(QHostAddress address)
{
    QPointer<PacketStream> removed;
    {
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_streams.size(); ++i) {
            const QPointer<PacketStream>& stream = m_streams.at(i);
            if (stream && stream->socket() &&
                isSameHostAddress(stream->socket()->peerAddress(), address)) {
                qCInfo(lcNetworkService) << "Disconnecting stream to:" << address;
                removed = stream;
                m_streams.removeAt(i);
                break;
            }
        }
    }
    if (removed) {
        disconnect(removed.data(), nullptr, this, nullptr);
        if (QTcpSocket* socket = removed->socket())
            socket->close();
        removed->deleteLater();
        countPackets();
        if (!isReady())
            emit isReadyChanged(zul::refptr<Service>(this));
    }
}

void Service::onSocketConnected()
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket)
        return;
    DirectoryServerMessage handshake;
    handshake.type = DirectoryServerMessage::kServiceInfo;
    handshake.uuid = m_localUuid;
    handshake.serviceId = m_name;
    handshake.port = socket->localPort();
    writeDirectoryServerMessage(socket, handshake);
    addSocket(socket);
}

void Service::onSocketError(QAbstractSocket::SocketError socketError)
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (socket) {
        qCWarning(lcNetworkService)
            << m_name << "socket error" << socketError << "(" << socket->errorString() << ")";
        socket->deleteLater();
    } else {
        qCWarning(lcNetworkService) << m_name << "socket error" << socketError;
    }
}

} // namespace zulNetworkExchange
