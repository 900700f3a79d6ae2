// zulNetworkExchange::Network: the TCP network exchange of this unit. Owns the "Network Exchange
// Thread", on which the exchange (service servers, directory server, hosts, services, streams)
// is built by start() and lives; keeps the list of known hosts and announces them as they come
// and go. The object itself belongs to the thread that made it; hostAdded and hostRemoved are
// emitted on the network thread, numberOfDirectorySocketsChanged reaches the owner's thread.
// start() and the destructor block their caller for the network thread (never call them there).
#pragma once

#include "network/exchange/AbstractNetwork.h"

#include <QList>
#include <QPair>
#include <QString>

#include <mutex>

namespace zulNetworkExchange {

class NetworkThreadHelper;
class NetworkExchange;

class Network : public AbstractNetwork
{
    Q_OBJECT

public:
    // How long the destructor waits for the network thread to end.
    static constexpr unsigned long kThreadExitWaitMs = 1000;

    Network(const zul::refptr<zulDiscoverer::AbstractDiscoverer>& discoverer,
            const QList<QPair<QString, bool>>& services);
    ~Network() override;

    void start() override;
    quint16 port() const override { return m_port; }
    zul::weakptr<zulDiscoverer::AbstractDiscoverer> discoverer() const override;
    QList<zul::refptr<Host>> hosts() const override;
    QThread* networkThread() const override { return m_thread; }
    // The exchange while it exists (for inspection on the network thread).
    zul::refptr<NetworkExchange> exchange() const;

public slots:
    void onHostAdded(zul::refptr<zulNetworkExchange::Host> host);
    void onHostRemoved(zul::refptr<zulNetworkExchange::Host> host);

private:
    NetworkThreadHelper* m_threadHelper;
    QThread* m_thread;
    zul::refptr<zulDiscoverer::AbstractDiscoverer> m_discoverer;
    quint16 m_port = 0;
    QList<zul::refptr<Host>> m_hosts;
    mutable std::mutex m_hostsMutex;
};

} // namespace zulNetworkExchange
