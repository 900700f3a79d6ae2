// networkService::NetworkTimeController: the unit's side of the network time synchronisation
// (service "TimeSynchronization"). The tempo-sync subsystem fills it in; this is the seam. Built
// on the idle thread.
#pragma once

#include "statemap/base/refcounted.h"

namespace zulNetworkExchange {
class Network;
}

namespace networkService {

class NetworkTimeController : public zul::refcounted
{
public:
    explicit NetworkTimeController(zulNetworkExchange::Network* network) : m_network(network) {}
    ~NetworkTimeController() override = default;

    zulNetworkExchange::Network* network() const { return m_network; }

private:
    zulNetworkExchange::Network* m_network;
};

} // namespace networkService
