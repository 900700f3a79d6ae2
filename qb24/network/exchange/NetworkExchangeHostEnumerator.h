// zulNetworkExchange::HostEnumerator: tells one user of the network exchange which other units it
// can work with now: connected, offering every required service with at least one connection.
// Reports hosts with hostAdded when they become usable and hostRemoved when they stop being usable
// (unless `keepReported`) or the network drops them.
// Threads: built on its user's thread; start() moves it to the network thread, where every slot
// and signal runs afterwards (users connect queued or direct). No lock.
#pragma once

#include "network/exchange/AbstractNetwork.h"
#include "network/exchange/NetworkExchangeHost.h"
#include "statemap/base/refptr.h"

#include <QList>
#include <QObject>
#include <QStringList>

namespace zulNetworkExchange {

class HostEnumerator : public QObject
{
    Q_OBJECT
public:
    HostEnumerator(const zul::refptr<AbstractNetwork>& network, const QStringList& requiredServices,
                   bool keepReported);
    ~HostEnumerator() override;

    QStringList requiredServices() const { return m_requiredServices; }
    bool keepReported() const { return m_keepReported; }
    // The reported hosts (read on the network thread).
    QList<zul::refptr<Host>> reportedHosts() const { return m_reportedHosts; }

public slots:
    void start();
    void onHostAdded(zul::refptr<zulNetworkExchange::Host> host);
    void onHostRemoved(zul::refptr<zulNetworkExchange::Host> host);
    void onServiceChanged(zul::refptr<zulNetworkExchange::Host> host);
    void onServiceIsReadyChanged(zul::refptr<zulNetworkExchange::Host> host);
    void onConnectedChanged(zul::refptr<zulNetworkExchange::Host> host);
    // Each reported host announces its services again (serviceBroadcast), in reporting order.
    void broadcastServices();

signals:
    void hostAdded(zul::refptr<zulNetworkExchange::Host> host);
    void hostRemoved(zul::refptr<zulNetworkExchange::Host> host);
    void hostEnumeratorEmpty();

private:
    void evaluate(const zul::refptr<Host>& host);
    void withdraw(const zul::refptr<Host>& host);

    zul::refptr<AbstractNetwork> m_network;
    const QStringList m_requiredServices;
    QList<zul::refptr<Host>> m_knownHosts;
    QList<zul::refptr<Host>> m_reportedHosts;
    const bool m_keepReported;
};

} // namespace zulNetworkExchange
