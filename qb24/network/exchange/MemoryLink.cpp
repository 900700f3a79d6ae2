#include "network/exchange/MemoryLink.h"

namespace zulNetworkExchange {

MemoryLink::MemoryLink(const zul::refptr<MemoryNetwork>& a, const QUuid& idA,
                       const zul::refptr<MemoryNetwork>& b, const QUuid& idB,
                       const QString& serviceName)
    : m_a(a), m_b(b), m_idA(idA), m_idB(idB), m_serviceName(serviceName)
{}

MemoryLink::~MemoryLink() = default;

void MemoryLink::link(bool withServices)
{
    m_hostOfBInA = zul::refptr<Host>(new Host(m_idB));
    m_hostOfAInB = zul::refptr<Host>(new Host(m_idA));
    m_serviceInA = zul::refptr<MemoryService>(new MemoryService(m_serviceName));
    m_serviceInB = zul::refptr<MemoryService>(new MemoryService(m_serviceName));
    m_serviceInA->setPeer(m_serviceInB);
    m_serviceInB->setPeer(m_serviceInA);
    if (withServices) {
        m_hostOfBInA->setService(m_serviceName, m_serviceInA);
        m_hostOfAInB->setService(m_serviceName, m_serviceInB);
    }
    m_a->addHost(m_hostOfBInA);
    m_b->addHost(m_hostOfAInB);
}

void MemoryLink::bindServices()
{
    if (m_hostOfBInA)
        m_hostOfBInA->setService(m_serviceName, m_serviceInA);
    if (m_hostOfAInB)
        m_hostOfAInB->setService(m_serviceName, m_serviceInB);
}

void MemoryLink::unlink()
{
    m_a->removeHost(m_idB);
    m_b->removeHost(m_idA);
}

} // namespace zulNetworkExchange
