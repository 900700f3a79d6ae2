#include "statemap/io/StateMapNetworkAdapter.h"

#include "statemap/base/StateMapLogging.h"
#include "network/exchange/NetworkExchangeHostEnumerator.h"
#include "statemap/tree/StateMap.h"

#include <QMetaObject>
#include <QThread>

StateMapNetworkAdapter::StateMapNetworkAdapter(
    const zul::refptr<StateMap>& map,
    const zul::refptr<zulNetworkExchange::NetworkHolder>& networkHolder,
    const RemoteStatePolicy& policy)
    : StateNode(nullptr, "RemoteState", map.get(), 0), m_networkHolder(networkHolder), m_map(map),
      m_policy(policy)
{
    qCInfo(lcNetworkAdapter) << "StateMap Network Adapter starting up...";
    const zul::refptr<zulNetworkExchange::AbstractNetwork> network =
        m_networkHolder ? m_networkHolder->network()
                        : zul::refptr<zulNetworkExchange::AbstractNetwork>();
    m_enumerator =
        new zulNetworkExchange::HostEnumerator(network, QStringList{QStringLiteral("StateMap")}, 0);
    connect(m_enumerator, &zulNetworkExchange::HostEnumerator::hostAdded, this,
            &StateMapNetworkAdapter::onHostAdded, Qt::QueuedConnection);
    connect(m_enumerator, &zulNetworkExchange::HostEnumerator::hostRemoved, this,
            &StateMapNetworkAdapter::onHostRemoved, Qt::QueuedConnection);
    m_enumerator->start();
}

StateMapNetworkAdapter::~StateMapNetworkAdapter()
{
    if (m_enumerator) {
        disconnect(m_enumerator, nullptr, this, nullptr);
        if (m_enumerator->thread() == QThread::currentThread())
            delete m_enumerator;
        else
            m_enumerator->deleteLater();
        m_enumerator = nullptr;
    }
    for (const auto& host : qAsConst(m_hosts)) {
        host->shutdown();
        removeChildNode(host.get());
    }
    m_hosts.clear();
}

zul::refptr<AdapterHost> StateMapNetworkAdapter::adapterHost(const QUuid& uuid) const
{
    return m_hosts.value(uuid);
}

QList<QUuid> StateMapNetworkAdapter::hostIds() const
{
    return m_hosts.keys();
}

void StateMapNetworkAdapter::onHostAdded(zul::refptr<zulNetworkExchange::Host> host)
{
    if (!host)
        return;
    const QUuid uuid = host->uuid();
    if (const zul::refptr<AdapterHost> previous = m_hosts.value(uuid)) {
        // The same peer seen again: its old node stops before the fresh one takes the name.
        previous->shutdown();
        removeChildNode(previous.get());
    }
    m_hosts.insert(uuid, zul::make_ref<AdapterHost>(this, m_map.get(), host, m_policy));
    if (m_enumerator)
        QMetaObject::invokeMethod(m_enumerator, "broadcastServices", Qt::QueuedConnection);
}

void StateMapNetworkAdapter::onHostRemoved(zul::refptr<zulNetworkExchange::Host> host)
{
    qCDebug(lcNetworkAdapter) << "Host removed";
    if (!host)
        return;
    const auto it = m_hosts.find(host->uuid());
    if (it == m_hosts.end())
        return;
    const zul::refptr<AdapterHost> adapterHost = it.value();
    removeChildNode(adapterHost.get());
    adapterHost->shutdown();
    m_hosts.erase(it);
}
