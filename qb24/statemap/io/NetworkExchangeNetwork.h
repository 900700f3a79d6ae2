// The network-exchange network of this unit: the table of peer units currently seen. Lives on
// the network-exchange thread; the table may be read and changed from any thread, and the host
// signals are emitted on the thread that made the change.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/io/NetworkExchangeHost.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QUuid>

namespace zulNetworkExchange {

class Network : public QObject, public zul::refcounted
{
    Q_OBJECT
public:
    Network();
    ~Network() override;

    QList<zul::refptr<Host>> hosts() const;
    zul::refptr<Host> host(const QUuid& uuid) const;

    // A peer came online (replacing one with the same UUID, which goes offline first).
    void addHost(const zul::refptr<Host>& host);
    // A peer went offline; unknown UUIDs are ignored.
    void removeHost(const QUuid& uuid);

signals:
    void hostOnline(zul::refptr<zulNetworkExchange::Host> host);
    void hostOffline(zul::refptr<zulNetworkExchange::Host> host);

private:
    mutable QMutex m_mutex;
    QMap<QUuid, zul::refptr<Host>> m_hosts;
};

// The component that owns this unit's network (the client hands it to the remote state adapter).
class NetworkHolder : public zul::refcounted
{
public:
    explicit NetworkHolder(const zul::refptr<Network>& network) : m_network(network) {}
    ~NetworkHolder() override = default;
    zul::refptr<Network> network() const { return m_network; }

private:
    zul::refptr<Network> m_network;
};

} // namespace zulNetworkExchange
