// networkService::NetworkTimeController: the unit's side of the network time synchronisation
// (service "TimeSynchronization"). The didiro's audio block stamps it with the stream time of
// every block; the exchange of clock offsets with other units comes later. Built on the idle
// thread; the current time is written on the audio thread and read anywhere.
#pragma once

#include "statemap/base/refcounted.h"

#include <atomic>

namespace zulNetworkExchange {
class AbstractNetwork;
}

namespace networkService {

class NetworkTimeController : public zul::refcounted
{
public:
    explicit NetworkTimeController(zulNetworkExchange::AbstractNetwork* network) : m_network(network) {}
    ~NetworkTimeController() override = default;

    zulNetworkExchange::AbstractNetwork* network() const { return m_network; }

    // The stream time of the current audio block (nanoseconds).
    void setCurrentTime(double nanoseconds) { m_currentTime.store(nanoseconds); }
    double currentTime() const { return m_currentTime.load(); }

private:
    zulNetworkExchange::AbstractNetwork* m_network;
    std::atomic<double> m_currentTime{0.0};
};

} // namespace networkService
