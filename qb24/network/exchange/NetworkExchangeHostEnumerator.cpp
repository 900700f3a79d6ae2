#include "network/exchange/NetworkExchangeHostEnumerator.h"

#include "network/exchange/NetworkExchangeService.h"
#include "tables/LoggingCategories.h"

#include <QLoggingCategory>
#include <QThread>

namespace zulNetworkExchange {

HostEnumerator::HostEnumerator(const zul::refptr<AbstractNetwork>& network,
                               const QStringList& requiredServices, bool keepReported)
    : m_network(network), m_requiredServices(requiredServices), m_keepReported(keepReported)
{
    registerHostMetaTypes();
}

HostEnumerator::~HostEnumerator()
{
    if (m_network)
        disconnect(m_network.get(), nullptr, this, nullptr);
    for (const auto& host : qAsConst(m_knownHosts))
        disconnect(host.get(), nullptr, this, nullptr);
    for (const auto& host : qAsConst(m_reportedHosts))
        disconnect(host.get(), nullptr, this, nullptr);
    m_knownHosts.clear();
    m_reportedHosts.clear();
}

void HostEnumerator::start()
{
    if (!m_network)
        return;
    if (QThread* target = m_network->networkThread(); target && target != thread())
        moveToThread(target);
    connect(m_network.get(), &AbstractNetwork::hostAdded, this, &HostEnumerator::onHostAdded,
            Qt::DirectConnection);
    connect(m_network.get(), &AbstractNetwork::hostRemoved, this, &HostEnumerator::onHostRemoved,
            Qt::DirectConnection);
    for (const auto& host : m_network->hosts())
        QMetaObject::invokeMethod(this, "onHostAdded", Qt::QueuedConnection,
                                  Q_ARG(zul::refptr<zulNetworkExchange::Host>, host));
}

void HostEnumerator::onHostAdded(zul::refptr<zulNetworkExchange::Host> host)
{
    if (!host)
        return;
    m_knownHosts.append(host);
    connect(host.get(), &Host::servicesChanged, this, &HostEnumerator::onServiceChanged,
            Qt::UniqueConnection);
    connect(host.get(), &Host::serviceIsReadyChanged, this,
            &HostEnumerator::onServiceIsReadyChanged, Qt::UniqueConnection);
    connect(host.get(), &Host::isConnectedChanged, this, &HostEnumerator::onConnectedChanged,
            Qt::UniqueConnection);
    evaluate(host);
}

void HostEnumerator::onHostRemoved(zul::refptr<zulNetworkExchange::Host> host)
{
    if (!host)
        return;
    if (m_reportedHosts.contains(host))
        withdraw(host);
    m_knownHosts.removeAll(host);
}

void HostEnumerator::onServiceChanged(zul::refptr<zulNetworkExchange::Host> host)
{
    evaluate(host);
}

void HostEnumerator::onServiceIsReadyChanged(zul::refptr<zulNetworkExchange::Host> host)
{
    evaluate(host);
}

void HostEnumerator::onConnectedChanged(zul::refptr<zulNetworkExchange::Host> host)
{
    evaluate(host);
}

void HostEnumerator::evaluate(const zul::refptr<Host>& host)
{
    if (!host || !m_knownHosts.contains(host))
        return;
    const bool reported = m_reportedHosts.contains(host);
    bool missing = false;
    bool anyFound = false;
    bool lastFoundReady = false;
    for (const QString& id : m_requiredServices) {
        const zul::refptr<Service> service = host->getService(id).lock();
        if (!service) {
            missing = true;
            continue;
        }
        anyFound = true;
        lastFoundReady = service->isReady();
        if (!lastFoundReady)
            missing = true;
    }
    const bool connected = host->isConnected();
    const bool usable = connected && !missing;
    if (usable && !reported) {
        m_reportedHosts.append(host);
        emit hostAdded(host);
        return;
    }
    if (usable || !reported || m_keepReported)
        return;
    if (connected && !(anyFound && lastFoundReady))
        qCWarning(lcNetworkHost) << "Host:" << host->uuid()
                                 << "service has disappeared, but Host is still connected!";
    withdraw(host);
}

void HostEnumerator::withdraw(const zul::refptr<Host>& host)
{
    m_reportedHosts.removeAll(host);
    emit hostRemoved(host);
    if (m_reportedHosts.isEmpty())
        emit hostEnumeratorEmpty();
}

void HostEnumerator::broadcastServices()
{
    for (const auto& host : QList<zul::refptr<Host>>(m_reportedHosts))
        host->broadcastServices();
}

} // namespace zulNetworkExchange
