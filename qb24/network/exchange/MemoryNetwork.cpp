#include "network/exchange/MemoryNetwork.h"

#include "network/discoverer/Discoverer.h"

namespace zulNetworkExchange {

MemoryNetwork::MemoryNetwork() = default;

MemoryNetwork::~MemoryNetwork() = default;

zul::weakptr<zulDiscoverer::AbstractDiscoverer> MemoryNetwork::discoverer() const
{
    return zul::weakptr<zulDiscoverer::AbstractDiscoverer>();
}

QList<zul::refptr<Host>> MemoryNetwork::hosts() const
{
    QMutexLocker lock(&m_mutex);
    return m_hosts;
}

QThread* MemoryNetwork::networkThread() const
{
    return thread();
}

zul::refptr<Host> MemoryNetwork::host(const QUuid& uuid) const
{
    QMutexLocker lock(&m_mutex);
    for (const auto& h : m_hosts)
        if (h->uuid() == uuid)
            return h;
    return zul::refptr<Host>();
}

void MemoryNetwork::addHost(const zul::refptr<Host>& host)
{
    if (!host)
        return;
    zul::refptr<Host> previous;
    {
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_hosts.size(); ++i)
            if (m_hosts.at(i)->uuid() == host->uuid()) {
                previous = m_hosts.takeAt(i);
                break;
            }
        m_hosts.append(host);
    }
    if (previous && previous != host)
        emit hostRemoved(previous);
    emit hostAdded(host);
}

void MemoryNetwork::removeHost(const QUuid& uuid)
{
    zul::refptr<Host> removed;
    {
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_hosts.size(); ++i)
            if (m_hosts.at(i)->uuid() == uuid) {
                removed = m_hosts.takeAt(i);
                break;
            }
    }
    if (removed)
        emit hostRemoved(removed);
}

} // namespace zulNetworkExchange
