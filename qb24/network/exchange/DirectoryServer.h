// zulNetworkExchange::DirectoryServer: keeps one exchange host per discovered unit and TCP
// directory connections to it (the unit with the smaller UUID opens them), names this unit on each
// (kWhois), announces this unit's services when it has the larger UUID (kServiceInfo), pings every
// directory connection every 5000 ms, and hands accepted service connections to the right service
// after their handshake. A connection joins a unit only from an address discovery heard that unit
// at, so no peer takes another unit's place by naming its UUID; sockets waiting for their unit or
// their handshake are bounded in number and dropped after 10 s.
// Threads: network exchange thread; `hostsMutex` guards the host list and the parked sockets.
#pragma once

#include "network/discoverer/Host.h"
#include "network/exchange/DirectoryServerMessage.h"
#include "network/exchange/NetworkExchangeHost.h"
#include "network/exchange/Server.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <mutex>

namespace zulNetworkExchange {

class NetworkExchange;

class DirectoryServer : public Server, public zul::refcounted
{
    Q_OBJECT

public:
    static constexpr int kPingIntervalMs = 5000;
    // Sockets parked for a unit not yet discovered, and accepted service sockets awaiting their
    // handshake: at most this many of each, each for at most kUnassignedLifetimeMs.
    static constexpr int kMaximumWaitingSockets = 64;
    static constexpr int kUnassignedLifetimeMs = 10000;

    DirectoryServer(const QUuid& localUuid, const zul::refptr<NetworkExchange>& exchange);
    ~DirectoryServer() override;

    QUuid localUuid() const { return m_localUuid; }
    QList<zul::refptr<Host>> hosts() const;
    int numberOfDirectorySockets() const { return m_directorySockets.size(); }
    int numberOfUnassignedServiceSockets() const { return m_unassignedServiceSockets.size(); }
    int numberOfPendingDirectorySockets() const;
    // Directory messages refused as malformed (each ended its connection).
    int malformedMessages() const { return m_malformedMessages; }

signals:
    void hostConnected(zul::refptr<zulNetworkExchange::Host> host);
    void hostDisconnected(zul::refptr<zulNetworkExchange::Host> host);
    void newService(QString serviceId, ushort port);
    void hostAdded(zul::refptr<zulNetworkExchange::Host> host);
    void hostRemoved(zul::refptr<zulNetworkExchange::Host> host);
    void numberOfDirectorySocketsChanged(int numberOfDirectorySockets);

public slots:
    void onHostAdded(zul::refptr<zulDiscoverer::Host> host);
    void onHostRemoved(zul::refptr<zulDiscoverer::Host> host);
    void onServiceRequest(QString serviceId, QTcpSocket* tcpSocket);
    void onHostServiceBecameUnready(zul::refptr<zulNetworkExchange::Host> host);
    void onReadyRead();
    void onNewConnection();
    void onPingTimerTimeout();
    void onSocketConnected();
    void onSocketDisconnected();
    void onSocketError(QAbstractSocket::SocketError error);
    void onCheckConnections();
    void onUnassignedServiceSocketReadyRead();

private:
    void onNewSocket(QTcpSocket* socket);
    void sendServiceInfo(const zul::refptr<Host>& host, QTcpSocket* socket);
    // Caller holds hostsMutex.
    zul::refptr<Host> findHost(const QUuid& uuid) const;
    void checkConnections(const zul::refptr<Host>& host);
    void removeConnectingSocket(QObject* socket);
    void dispatch(QTcpSocket* socket, DirectoryServerMessage message);
    void onWhois(QTcpSocket* socket, const DirectoryServerMessage& message);
    void onServiceInfo(QTcpSocket* socket, const DirectoryServerMessage& message);
    void onPing(QTcpSocket* socket, DirectoryServerMessage message);
    void writeMessage(QTcpSocket* socket, const DirectoryServerMessage& message,
                      const char* flushWarning);
    // A malformed message: the connection ends.
    void refuse(QTcpSocket* socket);

    const QUuid m_localUuid;
    zul::weakptr<NetworkExchange> m_exchange;
    QList<QPointer<QTcpSocket>> m_directorySockets;
    QList<QPointer<QTcpSocket>> m_unassignedServiceSockets;
    QMap<QUuid, QList<QPointer<QTcpSocket>>> m_pendingDirectorySockets;
    QList<zul::refptr<Host>> m_hosts;
    QTimer m_pingTimer;
    QElapsedTimer m_pingClock;
    mutable std::mutex m_hostsMutex;
    int m_malformedMessages = 0;
};

} // namespace zulNetworkExchange
