#include "statemap/io/NetworkExchangeHost.h"

#include "statemap/io/NetworkExchangeService.h"

namespace zulNetworkExchange {

Host::Host(const QUuid& uuid) : m_uuid(uuid)
{
    qRegisterMetaType<zul::refptr<zulNetworkExchange::Host>>(
        "zul::refptr<zulNetworkExchange::Host>");
}

Host::~Host() = default;

zul::weakptr<Service> Host::getService(const QString& name) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_services.constFind(name);
    if (it == m_services.constEnd())
        return zul::weakptr<Service>();
    return zul::weakptr<Service>(it.value());
}

void Host::setService(const QString& name, const zul::refptr<Service>& service)
{
    zul::refptr<Service> previous; // released after the lock
    {
        QMutexLocker lock(&m_mutex);
        previous = m_services.value(name);
        if (service)
            m_services.insert(name, service);
        else
            m_services.remove(name);
    }
    emit servicesChanged(zul::refptr<Host>(this));
}

void Host::broadcastServices()
{
    emit serviceBroadcast(zul::refptr<Host>(this));
}

} // namespace zulNetworkExchange
