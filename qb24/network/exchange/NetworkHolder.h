// zulNetworkExchange::NetworkHolder: the component that owns this unit's network (the client hands
// it to the remote state adapter). Any thread.
#pragma once

#include "network/exchange/AbstractNetwork.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

namespace zulNetworkExchange {

class NetworkHolder : public zul::refcounted
{
public:
    explicit NetworkHolder(const zul::refptr<AbstractNetwork>& network) : m_network(network) {}
    ~NetworkHolder() override = default;
    zul::refptr<AbstractNetwork> network() const { return m_network; }

private:
    zul::refptr<AbstractNetwork> m_network;
};

} // namespace zulNetworkExchange
