// networkService::NetworkTimeController: the unit's side of the network time synchronisation
// (service "TimeSynchronization"). The didiro's audio block stamps it with the stream time of
// every block and keeps the clock offset of every other unit; the exchange that measures the
// offsets comes later. Built on the idle
// thread; the current time is written on the audio thread and read anywhere.
#pragma once

#include "statemap/base/refcounted.h"

#include <QHash>
#include <QUuid>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace zulNetworkExchange {
class AbstractNetwork;
}

namespace networkService {

class NetworkTimeController : public zul::refcounted
{
public:
    explicit NetworkTimeController(zulNetworkExchange::AbstractNetwork* network)
        : m_network(network)
    {}
    ~NetworkTimeController() override = default;

    zulNetworkExchange::AbstractNetwork* network() const { return m_network; }

    // The stream time of the current audio block (nanoseconds).
    void setCurrentTime(double nanoseconds) { m_currentTime.store(nanoseconds); }
    double currentTime() const { return m_currentTime.load(); }
    // The current audio block's time when the audio runs, else the clock now (nanoseconds of the
    // raw monotonic clock).
    int64_t currentAudioTime() const;
    // Nanoseconds of the raw monotonic clock.
    static int64_t now();

    // Per other unit: what to add to a time of its clock to read it on this unit's clock; 0 while
    // the unit is not synchronised. Any thread (guarded by the controller's mutex).
    int64_t clockOffset(const QUuid& unit) const;
    void setClockOffset(const QUuid& unit, int64_t offset);
    void clearClockOffsets();

private:
    zulNetworkExchange::AbstractNetwork* m_network;
    std::atomic<double> m_currentTime{0.0};
    mutable std::mutex m_mutex;
    QHash<QUuid, int64_t> m_clockOffsets;
};

} // namespace networkService
