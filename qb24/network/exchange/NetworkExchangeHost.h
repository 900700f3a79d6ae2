// zulNetworkExchange::Host: another unit as the network exchange sees it: its directory
// connections with their round-trip times, whether it counts as connected, and its services by
// id. Built by the directory server from a discovered unit, or by hand (the in-memory stand-in,
// which counts as connected from the start). Lives on the network exchange thread; the queries,
// getService and the service table may be used from any thread (guarded by the host's mutex).
#pragma once

#include "network/discoverer/Host.h"
#include "network/exchange/DirectoryServerMessage.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QUuid>

#include <mutex>

namespace zulNetworkExchange {

class Service;

// Registers the queued-signal types of hosts and services (both spellings of each).
void registerHostMetaTypes();

class Host : public QObject, public zul::refcounted
{
    Q_OBJECT

public:
    // A unit reported by discovery; names, addresses and the directory port are read through it.
    Host(const zul::refptr<zulDiscoverer::Host>& discoveredHost, const QUuid& localUuid);
    // A unit no discovery stands behind (the in-memory stand-in): connected from the start,
    // services set by hand with setService.
    explicit Host(const QUuid& uuid);
    ~Host() override;

    QUuid uuid() const { return m_uuid; }
    QUuid localUuid() const { return m_localUuid; }
    // The discovered unit's name (the object name for a stand-in host).
    QString name() const;
    QString appId() const;
    QList<QHostAddress> addresses() const;
    // Whether `address` is one the unit was discovered at.
    bool hasAddress(const QHostAddress& address) const;
    // The peer's directory-server port; 0 when discovery has none.
    quint16 port() const;
    bool isConnected() const;

    // The host's service of that id, empty when it has none.
    zul::weakptr<Service> getService(const QString& id) const;
    // The service of that id, made when missing (`created` tells which).
    zul::refptr<Service> getOrCreateService(const QString& id, quint16 port, bool* created);
    // Adds or replaces (null: removes) a service by hand and announces it with servicesChanged.
    void setService(const QString& id, const zul::refptr<Service>& service);
    QMap<QString, zul::refptr<Service>> services() const;
    // Emits serviceBroadcast with the host (asked for by a host enumerator).
    void broadcastServices();

    void addDirectorySocket(QTcpSocket* socket);
    void removeDirectorySocket(QTcpSocket* socket);
    void setConnected(bool connected);
    QList<QPointer<QTcpSocket>> directorySockets() const;
    bool hasDirectorySocket(QTcpSocket* socket) const;
    // Stores a measured round-trip time for a socket the host counts; false when it does not.
    bool setPing(QTcpSocket* socket, qint64 nanoseconds);
    // The smallest round-trip time of the directory sockets (-1: none measured).
    qint64 ping() const;
    void clearPings();
    // The local and peer address of the directory socket with the lowest round-trip time (an
    // unmeasured one first); two null addresses when there is none.
    AddressPair lowestPingConnection() const;
    void updatePings();

signals:
    void isConnectedChanged(zul::refptr<zulNetworkExchange::Host> host);
    void pingChanged(zul::refptr<zulNetworkExchange::Host> host);
    void numberOfDirectorySocketsChanged(zul::refptr<zulNetworkExchange::Host> host);
    void addressChanged();
    void beacon();
    void servicesChanged(zul::refptr<zulNetworkExchange::Host> host);
    void serviceIsReadyChanged(zul::refptr<zulNetworkExchange::Host> host);
    void serviceBroadcast(zul::refptr<zulNetworkExchange::Host> host);
    void serviceBecameUnready(zul::refptr<zulNetworkExchange::Host> host);

public slots:
    void onPingChanged();
    void onServiceIsReadyChanged(zul::refptr<zulNetworkExchange::Service> service);
    void onAddressesChanged();

private:
    zul::refptr<Host> self() { return zul::refptr<Host>(this); }

    bool m_connected = false;
    const bool m_standIn;
    const QUuid m_uuid;
    const QUuid m_localUuid;
    zul::weakptr<zulDiscoverer::Host> m_discoveredHost;
    mutable std::mutex m_mutex;
    QMap<QString, zul::refptr<Service>> m_services;
    // The directory connections in order of arrival, each with its last round-trip time in
    // nanoseconds (-1 while none was measured); `key` identifies a socket even once it is gone.
    struct DirectorySocket
    {
        QTcpSocket* key;
        QPointer<QTcpSocket> socket;
        qint64 ping;
    };
    QList<DirectorySocket> m_pingMap;
    qint64 m_ping = -1;
};

} // namespace zulNetworkExchange

Q_DECLARE_METATYPE(zul::refptr<zulNetworkExchange::Host>)
