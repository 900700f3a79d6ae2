// zulNetworkExchange::MemoryNetwork: in-memory stand-in for the network exchange, for two units in
// one process (tests, a unit talking to itself): hosts are added and removed by hand and announced
// with hostAdded/hostRemoved on the calling thread. Its network thread is its own thread; the host
// table may be read and changed from any thread.
#pragma once

#include "network/exchange/AbstractNetwork.h"

#include <QList>
#include <QMutex>
#include <QUuid>

namespace zulNetworkExchange {

class MemoryNetwork : public AbstractNetwork
{
    Q_OBJECT

public:
    MemoryNetwork();
    ~MemoryNetwork() override;

    void start() override {}
    quint16 port() const override { return 0; }
    zul::weakptr<zulDiscoverer::AbstractDiscoverer> discoverer() const override;
    QList<zul::refptr<Host>> hosts() const override;
    QThread* networkThread() const override;

    zul::refptr<Host> host(const QUuid& uuid) const;
    // A peer came online (replacing one with the same UUID, which goes offline first).
    void addHost(const zul::refptr<Host>& host);
    // A peer went offline; unknown UUIDs are ignored.
    void removeHost(const QUuid& uuid);

private:
    mutable QMutex m_mutex;
    QList<zul::refptr<Host>> m_hosts;
};

} // namespace zulNetworkExchange
