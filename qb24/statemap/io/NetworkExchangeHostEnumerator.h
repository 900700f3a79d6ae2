// Reports the peer units of the network-exchange network that a component is interested in.
// Built on the caller's thread; start() moves it to the network's thread, where it follows the
// network's host table. Its signals reach other threads through queued connections.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/io/NetworkExchangeHost.h"
#include "statemap/io/NetworkExchangeNetwork.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QUuid>

namespace zulNetworkExchange {

class HostEnumerator : public QObject
{
    Q_OBJECT
public:
    // `services`: the service names the caller uses (for the remote state adapter only
    // "StateMap"); `options` is reserved (0).
    HostEnumerator(const zul::refptr<Network>& network, const QStringList& services, int options);
    ~HostEnumerator() override;

    QStringList services() const { return m_services; }
    int options() const { return m_options; }

public slots:
    // Moves the enumerator to the network's thread, follows the network's host table and reports
    // every host already known through hostAdded.
    void start();
    // Asks every enumerated host to announce its services again (each answers with
    // serviceBroadcast).
    void broadcastServices();

signals:
    void hostAdded(zul::refptr<zulNetworkExchange::Host> host);
    void hostRemoved(zul::refptr<zulNetworkExchange::Host> host);
    void hostEnumeratorEmpty();

private slots:
    void onHostOnline(zul::refptr<zulNetworkExchange::Host> host);
    void onHostOffline(zul::refptr<zulNetworkExchange::Host> host);

private:
    zul::refptr<Network> m_network;
    const QStringList m_services;
    const int m_options;
    mutable QMutex m_mutex;
    QMap<QUuid, zul::refptr<Host>> m_hosts;
};

} // namespace zulNetworkExchange
