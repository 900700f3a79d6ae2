#include "network/exchange/NetworkExchangeHost.h"

#include "network/discoverer/Host.h"
#include "network/exchange/NetworkExchangeService.h"

#include "tables/LoggingCategories.h"

#include <QLoggingCategory>

namespace zulNetworkExchange {

void registerHostMetaTypes()
{
    qRegisterMetaType<zul::refptr<zulNetworkExchange::Host>>(
        "zul::refptr<zulNetworkExchange::Host>");
    qRegisterMetaType<zul::refptr<zulNetworkExchange::Host>>("zul::refptr<Host>");
    qRegisterMetaType<zul::refptr<zulNetworkExchange::Service>>(
        "zul::refptr<zulNetworkExchange::Service>");
    qRegisterMetaType<zul::refptr<zulNetworkExchange::Service>>("zul::refptr<Service>");
    qRegisterMetaType<zul::refptr<zulDiscoverer::Host>>("zul::refptr<zulDiscoverer::Host>");
}

Host::Host(const zul::refptr<zulDiscoverer::Host>& discoveredHost, const QUuid& localUuid)
    : m_standIn(false), m_uuid(discoveredHost ? discoveredHost->uuid() : QUuid()),
      m_localUuid(localUuid), m_discoveredHost(discoveredHost)
{
    registerHostMetaTypes();
    if (discoveredHost) {
        connect(discoveredHost.get(), &zulDiscoverer::Host::pingChanged, this,
                &Host::onPingChanged);
        connect(discoveredHost.get(), &zulDiscoverer::Host::beacon, this, &Host::beacon);
        connect(discoveredHost.get(), &zulDiscoverer::Host::addressesChanged, this,
                &Host::onAddressesChanged);
    }
}

Host::Host(const QUuid& uuid) : m_connected(true), m_standIn(true), m_uuid(uuid)
{
    registerHostMetaTypes();
}

Host::~Host()
{
    disconnect(this, nullptr, nullptr, nullptr);
}

QString Host::name() const
{
    if (m_standIn)
        return objectName();
    const zul::refptr<zulDiscoverer::Host> h = m_discoveredHost.lock();
    return h ? h->name() : QString();
}

QString Host::appId() const
{
    const zul::refptr<zulDiscoverer::Host> h = m_discoveredHost.lock();
    return h ? h->appId() : QString();
}

QList<QHostAddress> Host::addresses() const
{
    const zul::refptr<zulDiscoverer::Host> h = m_discoveredHost.lock();
    return h ? h->addresses() : QList<QHostAddress>();
}

bool Host::hasAddress(const QHostAddress& address) const
{
    const zul::refptr<zulDiscoverer::Host> h = m_discoveredHost.lock();
    return h && h->hasAddress(address);
}

quint16 Host::port() const
{
    const zul::refptr<zulDiscoverer::Host> h = m_discoveredHost.lock();
    return h ? h->port() : 0;
}

bool Host::isConnected() const
{
    if (m_standIn)
        return m_connected;
    const zul::refptr<zulDiscoverer::Host> h = m_discoveredHost.lock();
    return m_connected && h && h->isAlive();
}

zul::weakptr<Service> Host::getService(const QString& id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_services.constFind(id);
    if (it == m_services.constEnd())
        return zul::weakptr<Service>();
    return zul::weakptr<Service>(it.value());
}

zul::refptr<Service> Host::getOrCreateService(const QString& id, quint16 port, bool* created)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_services.constFind(id);
    if (it != m_services.constEnd()) {
        if (created)
            *created = false;
        return it.value();
    }
    zul::refptr<Service> service(new Service(self(), id, port, m_localUuid));
    connect(service.get(), &Service::isReadyChanged, this, &Host::onServiceIsReadyChanged);
    m_services.insert(id, service);
    if (created)
        *created = true;
    return service;
}

void Host::setService(const QString& id, const zul::refptr<Service>& service)
{
    zul::refptr<Service> previous; // released after the lock
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        previous = m_services.value(id);
        if (service)
            m_services.insert(id, service);
        else
            m_services.remove(id);
    }
    emit servicesChanged(self());
}

QMap<QString, zul::refptr<Service>> Host::services() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_services;
}

void Host::broadcastServices()
{
    emit serviceBroadcast(self());
}

void Host::addDirectorySocket(QTcpSocket* socket)
{
    if (!socket)
        return;
    QList<QTcpSocket*> replaced;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const DirectorySocket& entry : qAsConst(m_pingMap))
            if (entry.key == socket)
                return;
        for (const DirectorySocket& entry : qAsConst(m_pingMap))
            if (entry.socket &&
                isSameHostAddress(entry.socket->peerAddress(), socket->peerAddress()) &&
                isSameHostAddress(entry.socket->localAddress(), socket->localAddress()))
                replaced.append(entry.socket.data());
        m_pingMap.append({socket, QPointer<QTcpSocket>(socket), -1});
    }
    qCInfo(lcNetworkHost) << "Socket added:" << m_uuid << socket->peerAddress();
    for (QTcpSocket* old : qAsConst(replaced))
        removeDirectorySocket(old);
    emit numberOfDirectorySocketsChanged(self());
    setConnected(true);
}

void Host::removeDirectorySocket(QTcpSocket* socket)
{
    bool removed = false;
    int left = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int i = m_pingMap.size() - 1; i >= 0; --i)
            if (m_pingMap.at(i).key == socket) {
                m_pingMap.removeAt(i);
                removed = true;
            }
        left = m_pingMap.size();
    }
    if (removed) {
        emit numberOfDirectorySocketsChanged(self());
        qCInfo(lcNetworkHost) << "Socket removed:" << m_uuid
                              << (socket ? socket->peerAddress() : QHostAddress())
                              << ". Sockets left:" << left;
    }
    if (socket)
        socket->disconnectFromHost();
    setConnected(left > 0);
    updatePings();
}

void Host::setConnected(bool connected)
{
    qCInfo(lcNetworkHost) << (connected ? "Connected:" : "Disconnected:") << m_uuid;
    if (connected == m_connected)
        return;
    m_connected = connected;
    if (!connected) {
        QMap<QString, zul::refptr<Service>> dropped; // released after the lock
        std::lock_guard<std::mutex> lock(m_mutex);
        dropped.swap(m_services);
    }
    emit isConnectedChanged(self());
}

QList<QPointer<QTcpSocket>> Host::directorySockets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<QPointer<QTcpSocket>> sockets;
    for (const DirectorySocket& entry : m_pingMap)
        sockets.append(entry.socket);
    return sockets;
}

bool Host::hasDirectorySocket(QTcpSocket* socket) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const DirectorySocket& entry : m_pingMap)
        if (entry.key == socket)
            return true;
    return false;
}

bool Host::setPing(QTcpSocket* socket, qint64 nanoseconds)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = std::find_if(m_pingMap.begin(), m_pingMap.end(),
                               [socket](const DirectorySocket& e) { return e.key == socket; });
        if (it == m_pingMap.end())
            return false;
        it->ping = nanoseconds;
    }
    updatePings();
    return true;
}

qint64 Host::ping() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ping;
}

void Host::clearPings()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pingMap.clear();
}

AddressPair Host::lowestPingConnection() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const DirectorySocket* best = nullptr;
    for (const DirectorySocket& entry : m_pingMap)
        if (!best || entry.ping < best->ping)
            best = &entry;
    if (!best || !best->socket)
        return AddressPair();
    return AddressPair{best->socket->localAddress(), best->socket->peerAddress()};
}

void Host::updatePings()
{
    const zul::refptr<zulDiscoverer::Host> discovered = m_discoveredHost.lock();
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        qint64 overall = -1;
        for (const DirectorySocket& entry : qAsConst(m_pingMap))
            if (entry.socket && entry.ping >= 0 && (overall < 0 || entry.ping < overall))
                overall = entry.ping;
        changed = overall != m_ping;
        m_ping = overall;
        if (discovered)
            for (const auto& helper : discovered->addressHelpers()) {
                qint64 value = -1;
                for (const DirectorySocket& entry : qAsConst(m_pingMap))
                    if (entry.socket &&
                        isSameHostAddress(entry.socket->peerAddress(), helper->address()) &&
                        (value == -1 || entry.ping < value))
                        value = entry.ping;
                if (helper->ping() != value) {
                    helper->setPing(value);
                    changed = true;
                }
            }
    }
    if (changed)
        emit pingChanged(self());
}

void Host::onPingChanged()
{
    emit pingChanged(self());
}

void Host::onServiceIsReadyChanged(zul::refptr<zulNetworkExchange::Service> service)
{
    if (service && !service->isReady())
        emit serviceBecameUnready(self());
    emit serviceIsReadyChanged(self());
}

void Host::onAddressesChanged()
{
    const zul::refptr<zulDiscoverer::Host> discovered = m_discoveredHost.lock();
    if (!discovered)
        return;
    const QList<QHostAddress> current = discovered->addresses();
    QList<QPointer<QTcpSocket>> gone;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const DirectorySocket& entry : qAsConst(m_pingMap)) {
            if (!entry.socket)
                continue;
            const QHostAddress peer = entry.socket->peerAddress();
            if (std::none_of(current.begin(), current.end(),
                             [&](const QHostAddress& a) { return isSameHostAddress(a, peer); }))
                gone.append(entry.socket);
        }
    }
    for (const QPointer<QTcpSocket>& socket : qAsConst(gone)) {
        if (!socket)
            continue;
        for (const auto& service : services())
            service->ipRemoved(socket->peerAddress());
        removeDirectorySocket(socket.data());
    }
}

} // namespace zulNetworkExchange
