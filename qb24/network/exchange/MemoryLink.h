// In-memory stand-in for the network exchange between two units in one process: each unit's
// network sees the other unit as a host whose "StateMap" service is one end of a pair of
// MemoryService objects. Created and used on the networks' thread.
#pragma once

#include "statemap/base/refptr.h"
#include "network/exchange/MemoryService.h"
#include "network/exchange/NetworkExchangeHost.h"
#include "network/exchange/MemoryNetwork.h"

#include <QString>
#include <QUuid>

namespace zulNetworkExchange {

class MemoryLink
{
public:
    // Unit A (network a, id idA) and unit B (network b, id idB). Nothing is visible until link().
    MemoryLink(const zul::refptr<MemoryNetwork>& a, const QUuid& idA,
               const zul::refptr<MemoryNetwork>& b, const QUuid& idB,
               const QString& serviceName = QStringLiteral("StateMap"));
    ~MemoryLink();

    // Each network gets a fresh host for the other unit; with `withServices` the hosts offer the
    // service at once, otherwise only after bindServices().
    void link(bool withServices = true);
    // Gives both hosts the service (announced with servicesChanged).
    void bindServices();
    // Both units leave each other's network.
    void unlink();

    // The host for B as A sees it, and the end of the service A writes to (and the same for B).
    zul::refptr<Host> hostOfBInA() const { return m_hostOfBInA; }
    zul::refptr<Host> hostOfAInB() const { return m_hostOfAInB; }
    zul::refptr<MemoryService> serviceInA() const { return m_serviceInA; }
    zul::refptr<MemoryService> serviceInB() const { return m_serviceInB; }

private:
    zul::refptr<MemoryNetwork> m_a, m_b;
    QUuid m_idA, m_idB;
    QString m_serviceName;
    zul::refptr<Host> m_hostOfBInA, m_hostOfAInB;
    zul::refptr<MemoryService> m_serviceInA, m_serviceInB;
};

} // namespace zulNetworkExchange
