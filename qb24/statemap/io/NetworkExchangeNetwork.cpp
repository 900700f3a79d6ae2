#include "statemap/io/NetworkExchangeNetwork.h"

namespace zulNetworkExchange {

Network::Network()
{
    qRegisterMetaType<zul::refptr<zulNetworkExchange::Host>>(
        "zul::refptr<zulNetworkExchange::Host>");
}

Network::~Network() = default;

QList<zul::refptr<Host>> Network::hosts() const
{
    QMutexLocker lock(&m_mutex);
    return m_hosts.values();
}

zul::refptr<Host> Network::host(const QUuid& uuid) const
{
    QMutexLocker lock(&m_mutex);
    return m_hosts.value(uuid);
}

void Network::addHost(const zul::refptr<Host>& host)
{
    if (!host)
        return;
    zul::refptr<Host> previous;
    {
        QMutexLocker lock(&m_mutex);
        previous = m_hosts.value(host->uuid());
        m_hosts.insert(host->uuid(), host);
    }
    if (previous && previous != host)
        emit hostOffline(previous);
    emit hostOnline(host);
}

void Network::removeHost(const QUuid& uuid)
{
    zul::refptr<Host> removed;
    {
        QMutexLocker lock(&m_mutex);
        removed = m_hosts.take(uuid);
    }
    if (removed)
        emit hostOffline(removed);
}

} // namespace zulNetworkExchange
