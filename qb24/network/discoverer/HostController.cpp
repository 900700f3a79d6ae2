#include "network/discoverer/HostController.h"

#include "tables/LoggingCategories.h"

#include <QLoggingCategory>

namespace zulDiscoverer {

HostController::HostController(const QUuid& ownUuid, int lifespanMs)
    : m_ownUuid(ownUuid), m_lifespanMs(lifespanMs)
{
    qRegisterMetaType<zul::refptr<zulDiscoverer::Host>>();
}

HostController::~HostController()
{
    QList<QUuid> uuids;
    {
        QMutexLocker lock(&m_mutex);
        uuids = m_hosts.keys();
    }
    for (const QUuid& uuid : uuids)
        removeHost(uuid);
}

QList<zul::refptr<Host>> HostController::hosts() const
{
    QMutexLocker lock(&m_mutex);
    return m_hosts.values();
}

zul::refptr<Host> HostController::host(const QUuid& uuid) const
{
    QMutexLocker lock(&m_mutex);
    return m_hosts.value(uuid);
}

bool HostController::addHost(QUuid uuid, QHostAddress address, QString name, ushort port,
                             QString appId, QString appVersion)
{
    if (uuid.isNull() || uuid == m_ownUuid)
        return false;
    QMutexLocker lock(&m_mutex);
    auto known = m_hosts.find(uuid);
    if (known != m_hosts.end()) {
        zul::refptr<Host> host = known.value();
        host->addAddress(address);
        host->updateFromGreeting(name, port);
        return false;
    }
    if (m_hosts.size() >= kMaximumHosts) {
        ++m_refusedHosts;
        return false;
    }
    zul::refptr<Host> host(new Host(uuid, name, port, appVersion, appId, m_lifespanMs));
    host->addAddress(address);
    host->moveToThread(thread());
    connect(host.get(), &Host::removed, this, &HostController::removeHost);
    m_hosts.insert(uuid, host);
    lock.unlock();
    emit hostAdded(host);
    return true;
}

bool HostController::addHost(QUuid uuid, QHostAddress address, QString name, ushort port,
                             QString appId)
{
    return addHost(uuid, address, name, port, appId, QString());
}

bool HostController::removeHost(QUuid uuid)
{
    if (uuid.isNull())
        return false;
    zul::refptr<Host> host;
    {
        QMutexLocker lock(&m_mutex);
        host = m_hosts.value(uuid);
        if (!host) {
            qCDebug(lcDiscoverer) << "bool zulDiscoverer::HostController::removeHost(const QUuid&)"
                                  << "tried to remove unknown host";
            return false;
        }
        host->setAlive(false);
        m_hosts.remove(uuid);
    }
    for (const zul::refptr<HostAddressHelper>& helper : host->addressHelpers())
        helper->stop();
    emit hostRemoved(host);
    return true;
}

} // namespace zulDiscoverer
