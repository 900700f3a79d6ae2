#include "network/exchange/DirectoryServer.h"

#include "network/discoverer/Host.h"
#include "network/exchange/NetworkExchange.h"
#include "network/exchange/NetworkExchangeService.h"
#include "network/exchange/ServiceServer.h"
#include "tables/LoggingCategories.h"

#include <QLoggingCategory>

namespace zulNetworkExchange {

namespace {

bool hasLocalAddress(const QList<QNetworkAddressEntry>& entries, const QHostAddress& address)
{
    return std::any_of(entries.begin(), entries.end(), [&](const QNetworkAddressEntry& e) {
        return isSameHostAddress(e.ip(), address);
    });
}

// Closes a socket that will not be used and deletes it once its events are done.
void dropSocket(QTcpSocket* socket)
{
    if (!socket)
        return;
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
}

} // namespace

DirectoryServer::DirectoryServer(const QUuid& localUuid,
                                 const zul::refptr<NetworkExchange>& exchange)
    : m_localUuid(localUuid), m_exchange(exchange)
{
    registerHostMetaTypes();
    qCInfo(lcNetworkConnection) << "Local Uuid:" << m_localUuid;
    m_pingTimer.start(kPingIntervalMs);
    m_pingClock.start();
    connect(this, &QTcpServer::newConnection, this, &DirectoryServer::onNewConnection);
    connect(&m_pingTimer, &QTimer::timeout, this, &DirectoryServer::onPingTimerTimeout);
}

DirectoryServer::~DirectoryServer()
{
    m_pingTimer.stop();
    for (const QPointer<QTcpSocket>& socket : qAsConst(m_directorySockets))
        if (socket) {
            socket->disconnect(this);
            socket->close();
            socket->deleteLater();
        }
    for (const QPointer<QTcpSocket>& socket : qAsConst(m_unassignedServiceSockets))
        dropSocket(socket.data());
    for (const auto& list : qAsConst(m_pendingDirectorySockets))
        for (const QPointer<QTcpSocket>& socket : list)
            dropSocket(socket.data());
    for (const ConnectingSocket& c : qAsConst(connectingSockets))
        dropSocket(c.socket.data());
    std::lock_guard<std::mutex> lock(m_hostsMutex);
    for (const auto& host : qAsConst(m_hosts))
        host->disconnect(this);
    m_hosts.clear();
    close();
}

QList<zul::refptr<Host>> DirectoryServer::hosts() const
{
    std::lock_guard<std::mutex> lock(m_hostsMutex);
    return m_hosts;
}

int DirectoryServer::numberOfPendingDirectorySockets() const
{
    std::lock_guard<std::mutex> lock(m_hostsMutex);
    int n = 0;
    for (const auto& list : m_pendingDirectorySockets)
        n += list.size();
    return n;
}

zul::refptr<Host> DirectoryServer::findHost(const QUuid& uuid) const
{
    for (const auto& host : m_hosts)
        if (host->uuid() == uuid)
            return host;
    return zul::refptr<Host>();
}

void DirectoryServer::writeMessage(QTcpSocket* socket, const DirectoryServerMessage& message,
                                   const char* flushWarning)
{
    writeDirectoryServerMessage(socket, message);
    if (!socket->flush() && socket->bytesToWrite() > 0)
        qCWarning(lcNetworkDirectory) << flushWarning << socket->state();
}

void DirectoryServer::refuse(QTcpSocket* socket)
{
    ++m_malformedMessages;
    qCWarning(lcNetworkDirectory) << "Malformed directory message from" << socket->peerAddress()
                                  << "- closing the connection";
    socket->abort();
}

// ---- Reading and dispatch

void DirectoryServer::onReadyRead()
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket)
        return;
    while (socket->bytesAvailable() > 0 && socket->state() == QAbstractSocket::ConnectedState) {
        DirectoryServerMessage message;
        const DirectoryReadResult result = tryReadDirectoryServerMessage(socket, message);
        if (result == DirectoryReadResult::Incomplete)
            return;
        if (result == DirectoryReadResult::Malformed) {
            refuse(socket);
            return;
        }
        if (lcNetworkDirectory().isDebugEnabled())
            qCDebug(lcNetworkDirectory) << "Message received:" << message;
        dispatch(socket, message);
    }
}

void DirectoryServer::dispatch(QTcpSocket* socket, DirectoryServerMessage message)
{
    switch (message.type) {
    case DirectoryServerMessage::kWhois: onWhois(socket, message); break;
    case DirectoryServerMessage::kServiceInfo: onServiceInfo(socket, message); break;
    case DirectoryServerMessage::kPing: onPing(socket, message); break;
    default: break;
    }
}

void DirectoryServer::onWhois(QTcpSocket* socket, const DirectoryServerMessage& message)
{
    if (message.uuid.isNull() || message.uuid == m_localUuid)
        return;
    zul::refptr<Host> host;
    {
        std::lock_guard<std::mutex> lock(m_hostsMutex);
        host = findHost(message.uuid);
        if (!host) {
            // Parked until discovery reports the unit (bounded, dropped after a while).
            QList<QPointer<QTcpSocket>>& parked = m_pendingDirectorySockets[message.uuid];
            int total = 0;
            for (const auto& list : qAsConst(m_pendingDirectorySockets))
                total += list.size();
            if (!parked.contains(QPointer<QTcpSocket>(socket))) {
                if (total >= kMaximumWaitingSockets) {
                    if (parked.isEmpty())
                        m_pendingDirectorySockets.remove(message.uuid);
                    qCWarning(lcNetworkDirectory)
                        << "Too many directory connections of unknown units; closing"
                        << socket->peerAddress();
                    socket->abort();
                    return;
                }
                parked.append(QPointer<QTcpSocket>(socket));
                const QUuid uuid = message.uuid;
                QPointer<QTcpSocket> guarded(socket);
                QTimer::singleShot(kUnassignedLifetimeMs, this, [this, uuid, guarded] {
                    bool expired = false;
                    {
                        std::lock_guard<std::mutex> lock(m_hostsMutex);
                        auto it = m_pendingDirectorySockets.find(uuid);
                        if (it != m_pendingDirectorySockets.end() && it->removeAll(guarded) > 0) {
                            expired = true;
                            if (it->isEmpty())
                                m_pendingDirectorySockets.erase(it);
                        }
                    }
                    if (expired && guarded)
                        guarded->abort();
                });
            }
            return;
        }
    }
    if (!host->hasAddress(socket->peerAddress())) {
        qCWarning(lcNetworkDirectory)
            << "Directory connection for" << message.uuid
            << "from an address the unit was not discovered at:" << socket->peerAddress();
        socket->abort();
        return;
    }
    host->addDirectorySocket(socket);
    sendServiceInfo(host, socket);
}

void DirectoryServer::sendServiceInfo(const zul::refptr<Host>& host, QTcpSocket* socket)
{
    const zul::refptr<NetworkExchange> exchange = m_exchange.lock();
    if (!host || !socket || !exchange || !(host->uuid() < m_localUuid))
        return;
    for (const auto& server : exchange->serviceServers()) {
        DirectoryServerMessage message;
        message.type = DirectoryServerMessage::kServiceInfo;
        message.uuid = m_localUuid;
        message.serviceId = server->serviceId();
        message.port = server->serverPort();
        writeMessage(socket, message, "onNewConnection: Unable to flush socket. Socket state is:");
    }
}

void DirectoryServer::onServiceInfo(QTcpSocket* socket, const DirectoryServerMessage& message)
{
    const zul::refptr<NetworkExchange> exchange = m_exchange.lock();
    if (!exchange)
        return;
    const auto servers = exchange->serviceServers();
    if (std::none_of(servers.begin(), servers.end(), [&](const zul::refptr<ServiceServer>& s) {
            return s->serviceId() == message.serviceId;
        }))
        return;
    zul::refptr<Host> host;
    {
        std::lock_guard<std::mutex> lock(m_hostsMutex);
        host = findHost(message.uuid);
    }
    if (!host || host->uuid() < m_localUuid)
        return;
    // Only the unit itself announces its services: on one of its own directory connections.
    if (!host->hasDirectorySocket(socket)) {
        qCWarning(lcNetworkDirectory)
            << "Service info for" << message.uuid << "on a connection of another unit ignored";
        return;
    }
    bool created = false;
    const zul::refptr<Service> service =
        host->getOrCreateService(message.serviceId, message.port, &created);
    const QList<QNetworkAddressEntry> local = localAddressEntries();
    const QList<AddressPair> pairs =
        missingConnections(host->addresses(), service->sockets(), service->port(), local);
    for (const AddressPair& pair : pairs) {
        auto* outgoing = new QTcpSocket();
        outgoing->moveToThread(thread());
        if (!outgoing->bind(pair.local, 0, QAbstractSocket::DefaultForPlatform)) {
            qCWarning(lcNetworkDirectory) << "Unable to bind local address:" << pair.local;
            outgoing->deleteLater();
            continue;
        }
        connect(outgoing, &QTcpSocket::connected, service.get(), &Service::onSocketConnected);
        connect(outgoing, &QAbstractSocket::errorOccurred, service.get(), &Service::onSocketError);
        outgoing->connectToHost(pair.remote, service->port(), QIODevice::ReadWrite);
    }
    for (const QPointer<QTcpSocket>& s : service->sockets())
        if (s && !hasLocalAddress(local, s->localAddress()))
            s->disconnectFromHost();
    if (created)
        emit host->servicesChanged(host);
}

// ---- Service connections, accepting side

void DirectoryServer::onServiceRequest(QString /*serviceId*/, QTcpSocket* tcpSocket)
{
    if (!tcpSocket)
        return;
    if (m_unassignedServiceSockets.size() >= kMaximumWaitingSockets) {
        qCWarning(lcNetworkDirectory) << "Too many service connections without handshake; closing"
                                      << tcpSocket->peerAddress();
        dropSocket(tcpSocket);
        return;
    }
    connect(tcpSocket, &QIODevice::readyRead, this,
            &DirectoryServer::onUnassignedServiceSocketReadyRead);
    m_unassignedServiceSockets.append(QPointer<QTcpSocket>(tcpSocket));
    QPointer<QTcpSocket> guarded(tcpSocket);
    QTimer::singleShot(kUnassignedLifetimeMs, this, [this, guarded] {
        if (m_unassignedServiceSockets.removeAll(guarded) > 0 && guarded) {
            qCWarning(lcNetworkDirectory)
                << "Service connection without handshake dropped:" << guarded->peerAddress();
            dropSocket(guarded.data());
        }
    });
    if (tcpSocket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(tcpSocket, "readyRead", Qt::QueuedConnection);
}

void DirectoryServer::onUnassignedServiceSocketReadyRead()
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket)
        return;
    DirectoryServerMessage message;
    const DirectoryReadResult result = tryReadDirectoryServerMessage(socket, message);
    if (result == DirectoryReadResult::Incomplete)
        return;
    if (result == DirectoryReadResult::Malformed) {
        m_unassignedServiceSockets.removeAll(QPointer<QTcpSocket>(socket));
        ++m_malformedMessages;
        dropSocket(socket);
        return;
    }
    if (message.type != DirectoryServerMessage::kServiceInfo) {
        // Consumed; the socket stays unassigned. More bytes may already wait.
        if (socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
        return;
    }
    disconnect(socket, nullptr, this, nullptr);
    m_unassignedServiceSockets.removeAll(QPointer<QTcpSocket>(socket));
    zul::refptr<Host> host;
    {
        std::lock_guard<std::mutex> lock(m_hostsMutex);
        host = findHost(message.uuid);
    }
    if (!host) {
        qCWarning(lcNetworkDirectory) << "Couldn't find host:" << message.uuid;
        dropSocket(socket);
        return;
    }
    if (!host->hasAddress(socket->peerAddress())) {
        qCWarning(lcNetworkDirectory)
            << "Service connection for" << message.uuid
            << "from an address the unit was not discovered at:" << socket->peerAddress();
        dropSocket(socket);
        return;
    }
    bool created = false;
    const zul::refptr<Service> service = host->getOrCreateService(message.serviceId, 0, &created);
    service->addSocket(socket);
    if (created)
        emit host->servicesChanged(host);
}

// ---- Hosts

void DirectoryServer::onHostAdded(zul::refptr<zulDiscoverer::Host> discovered)
{
    if (!discovered)
        return;
    zul::refptr<Host> host(new Host(discovered, m_localUuid));
    QList<QPointer<QTcpSocket>> parked;
    {
        std::lock_guard<std::mutex> lock(m_hostsMutex);
        if (findHost(discovered->uuid()))
            return;
        m_hosts.append(host);
        connect(host.get(), &Host::beacon, this, &DirectoryServer::onCheckConnections);
        connect(host.get(), &Host::serviceBecameUnready, this,
                &DirectoryServer::onHostServiceBecameUnready);
        parked = m_pendingDirectorySockets.take(discovered->uuid());
    }
    for (const QPointer<QTcpSocket>& socket : qAsConst(parked)) {
        if (!socket)
            continue;
        if (!host->hasAddress(socket->peerAddress())) {
            qCWarning(lcNetworkDirectory)
                << "Directory connection for" << host->uuid()
                << "from an address the unit was not discovered at:" << socket->peerAddress();
            socket->abort();
            continue;
        }
        host->addDirectorySocket(socket.data());
        sendServiceInfo(host, socket.data());
    }
    checkConnections(host);
    qCDebug(lcNetworkDirectory) << "Host added:" << *discovered;
    emit hostAdded(host);
}

void DirectoryServer::onHostRemoved(zul::refptr<zulDiscoverer::Host> discovered)
{
    if (!discovered)
        return;
    qCDebug(lcNetworkDirectory) << "Host removed:" << *discovered;
    zul::refptr<Host> host;
    {
        std::lock_guard<std::mutex> lock(m_hostsMutex);
        host = findHost(discovered->uuid());
        if (!host)
            return;
    }
    // Before the list changes: setConnected takes no lock of the server.
    const QMap<QString, zul::refptr<Service>> services = host->services();
    host->setConnected(false);
    {
        std::lock_guard<std::mutex> lock(m_hostsMutex);
        m_hosts.removeAll(host);
    }
    emit hostRemoved(host);
    for (const QPointer<QTcpSocket>& socket : host->directorySockets())
        if (socket)
            socket->abort();
    host->clearPings();
    for (const auto& service : services)
        service->dropStreams();
}

void DirectoryServer::onHostServiceBecameUnready(zul::refptr<zulNetworkExchange::Host> host)
{
    {
        std::lock_guard<std::mutex> lock(m_hostsMutex);
        if (!host || !m_hosts.contains(host))
            return;
    }
    qCInfo(lcNetworkDirectory) << "Service of host" << host->uuid()
                               << "became unready, resending service info.";
    for (const QPointer<QTcpSocket>& socket : host->directorySockets())
        if (socket)
            sendServiceInfo(host, socket.data());
}

// ---- Directory connections

void DirectoryServer::onNewConnection()
{
    while (QTcpSocket* socket = nextPendingConnection()) {
        qCInfo(lcNetworkConnection) << "New Connection:" << socket->peerAddress();
        onNewSocket(socket);
    }
}

void DirectoryServer::onNewSocket(QTcpSocket* socket)
{
    m_directorySockets.append(QPointer<QTcpSocket>(socket));
    emit numberOfDirectorySocketsChanged(m_directorySockets.size());
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QIODevice::readyRead, this, &DirectoryServer::onReadyRead);
    connect(socket, &QAbstractSocket::disconnected, this, &DirectoryServer::onSocketDisconnected);
    DirectoryServerMessage whois;
    whois.type = DirectoryServerMessage::kWhois;
    whois.uuid = m_localUuid;
    writeMessage(socket, whois, "onNewSocket: Unable to flush socket. Socket state is:");
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
}

void DirectoryServer::checkConnections(const zul::refptr<Host>& host)
{
    const QList<QNetworkAddressEntry> local = localAddressEntries();
    if (host && host->port() != 0 && m_localUuid < host->uuid()) {
        const quint16 port = host->port();
        for (const AddressPair& pair :
             missingConnections(host->addresses(), m_directorySockets, port, local)) {
            qCDebug(lcNetworkDirectory) << "Connecting to host:" << pair.remote;
            const bool underway = std::any_of(
                connectingSockets.begin(), connectingSockets.end(), [&](const ConnectingSocket& c) {
                    return c.socket && c.port == port &&
                           isSameHostAddress(c.address, pair.remote) &&
                           isSameHostAddress(c.socket->localAddress(), pair.local);
                });
            if (underway) {
                qCDebug(lcNetworkDirectory)
                    << "Stopped connection attempt. Host already has connecting socket";
                continue;
            }
            auto* socket = new QTcpSocket();
            if (!socket->bind(pair.local, 0, QAbstractSocket::DefaultForPlatform)) {
                qCWarning(lcNetworkDirectory) << "Unable to bind local address:" << pair.local;
                socket->deleteLater();
                continue;
            }
            connectingSockets.append({QPointer<QTcpSocket>(socket), pair.remote, port});
            connect(socket, &QTcpSocket::connected, this, &DirectoryServer::onSocketConnected);
            connect(socket, &QAbstractSocket::errorOccurred, this, &DirectoryServer::onSocketError);
            socket->connectToHost(pair.remote, port, QIODevice::ReadWrite);
        }
    }
    if (m_directorySockets.size() > 1)
        for (const QPointer<QTcpSocket>& socket : QList<QPointer<QTcpSocket>>(m_directorySockets))
            if (socket && !hasLocalAddress(local, socket->localAddress()))
                socket->disconnectFromHost();
}

void DirectoryServer::removeConnectingSocket(QObject* socket)
{
    for (int i = connectingSockets.size() - 1; i >= 0; --i)
        if (connectingSockets.at(i).socket.data() == socket || !connectingSockets.at(i).socket)
            connectingSockets.removeAt(i);
}

void DirectoryServer::onCheckConnections()
{
    auto* sending = qobject_cast<Host*>(sender());
    if (!sending)
        return;
    checkConnections(zul::refptr<Host>(sending));
}

void DirectoryServer::onSocketConnected()
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket)
        return;
    qCInfo(lcNetworkConnection) << "Connected to host:" << socket->peerAddress() << "via"
                                << socket->localAddress();
    disconnect(socket, &QTcpSocket::connected, this, &DirectoryServer::onSocketConnected);
    onNewSocket(socket);
    removeConnectingSocket(socket);
}

void DirectoryServer::onSocketError(QAbstractSocket::SocketError error)
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket)
        return;
    qCWarning(lcNetworkConnection)
        << "Socket error:" << socket->peerAddress() << "(local address:" << socket->localAddress()
        << ") Error:" << error;
    removeConnectingSocket(socket);
    // An established connection also closes through onSocketDisconnected, which deletes it.
    if (!m_directorySockets.contains(QPointer<QTcpSocket>(socket)))
        socket->deleteLater();
}

void DirectoryServer::onSocketDisconnected()
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket)
        return;
    qCInfo(lcNetworkConnection) << "Socket Disconnected:" << socket->peerAddress();
    zul::refptr<Host> owner;
    {
        std::lock_guard<std::mutex> lock(m_hostsMutex);
        for (const auto& host : qAsConst(m_hosts))
            if (host->hasDirectorySocket(socket)) {
                owner = host;
                break;
            }
    }
    if (owner)
        owner->removeDirectorySocket(socket);
    m_directorySockets.removeAll(QPointer<QTcpSocket>(socket));
    emit numberOfDirectorySocketsChanged(m_directorySockets.size());
    socket->disconnect(this);
    socket->deleteLater();
}

// ---- Keep-alive

void DirectoryServer::onPingTimerTimeout()
{
    QList<QPointer<QTcpSocket>> broken;
    for (const QPointer<QTcpSocket>& socket : QList<QPointer<QTcpSocket>>(m_directorySockets)) {
        if (!socket || !socket->isOpen() || socket->state() != QAbstractSocket::ConnectedState ||
            !socket->isWritable()) {
            qCWarning(lcNetworkDirectory) << "Found broken socket.";
            broken.append(socket);
            continue;
        }
        DirectoryServerMessage ping;
        ping.type = DirectoryServerMessage::kPing;
        ping.uuid = m_localUuid;
        ping.timestamp = m_pingClock.nsecsElapsed();
        writeDirectoryServerMessage(socket.data(), ping);
        if (!socket->flush() && socket->bytesToWrite() > 0) {
            qCWarning(lcNetworkDirectory) << "onPingTimerTimeout: Unable to flush socket.";
            broken.append(socket);
        }
    }
    for (const QPointer<QTcpSocket>& socket : qAsConst(broken)) {
        m_directorySockets.removeAll(socket);
        if (socket)
            socket->disconnect();
        emit numberOfDirectorySocketsChanged(m_directorySockets.size());
    }
    if (!broken.isEmpty())
        for (const auto& host : hosts())
            checkConnections(host);
}

void DirectoryServer::onPing(QTcpSocket* socket, DirectoryServerMessage message)
{
    if (message.uuid != m_localUuid) {
        message.echoUuid = m_localUuid;
        writeMessage(socket, message, "Ping send: Unable to flush socket. Socket state is:");
        return;
    }
    const qint64 roundTrip = m_pingClock.nsecsElapsed() - message.timestamp;
    zul::refptr<Host> host;
    {
        std::lock_guard<std::mutex> lock(m_hostsMutex);
        host = findHost(message.echoUuid);
    }
    // A timestamp this unit did not send (negative or future round trip) is not a measurement.
    if (host && roundTrip >= 0)
        host->setPing(socket, roundTrip);
}

} // namespace zulNetworkExchange
