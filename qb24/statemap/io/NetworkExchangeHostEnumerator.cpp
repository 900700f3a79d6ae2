#include "statemap/io/NetworkExchangeHostEnumerator.h"

#include <QThread>

namespace zulNetworkExchange {

HostEnumerator::HostEnumerator(const zul::refptr<Network>& network, const QStringList& services,
                               int options)
    : m_network(network), m_services(services), m_options(options)
{
    qRegisterMetaType<zul::refptr<zulNetworkExchange::Host>>(
        "zul::refptr<zulNetworkExchange::Host>");
}

HostEnumerator::~HostEnumerator()
{
    if (m_network)
        disconnect(m_network.get(), nullptr, this, nullptr);
    QMutexLocker lock(&m_mutex);
    for (const auto& host : qAsConst(m_hosts))
        if (host)
            disconnect(host.get(), nullptr, this, nullptr);
    m_hosts.clear();
}

void HostEnumerator::start()
{
    if (!m_network)
        return;
    if (thread() != m_network->thread() && thread() == QThread::currentThread())
        moveToThread(m_network->thread());
    connect(m_network.get(), &Network::hostOnline, this, &HostEnumerator::onHostOnline,
            Qt::UniqueConnection);
    connect(m_network.get(), &Network::hostOffline, this, &HostEnumerator::onHostOffline,
            Qt::UniqueConnection);
    // Hosts that come online between the connection and this snapshot are reported once: the
    // table below lets the second report through only for a host it does not hold yet.
    for (const auto& host : m_network->hosts())
        onHostOnline(host);
}

void HostEnumerator::broadcastServices()
{
    QList<zul::refptr<Host>> hosts;
    {
        QMutexLocker lock(&m_mutex);
        hosts = m_hosts.values();
    }
    for (const auto& host : hosts)
        host->broadcastServices();
}

void HostEnumerator::onHostOnline(zul::refptr<zulNetworkExchange::Host> host)
{
    if (!host)
        return;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_hosts.constFind(host->uuid());
        if (it != m_hosts.constEnd() && it.value().get() == host.get())
            return;
        m_hosts.insert(host->uuid(), host);
    }
    emit hostAdded(host);
}

void HostEnumerator::onHostOffline(zul::refptr<zulNetworkExchange::Host> host)
{
    if (!host)
        return;
    bool empty = false;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_hosts.find(host->uuid());
        if (it == m_hosts.end() || it.value().get() != host.get())
            return;
        m_hosts.erase(it);
        empty = m_hosts.isEmpty();
    }
    emit hostRemoved(host);
    if (empty)
        emit hostEnumeratorEmpty();
}

} // namespace zulNetworkExchange
