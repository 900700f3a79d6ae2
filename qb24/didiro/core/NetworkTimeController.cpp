#include "didiro/core/NetworkTimeController.h"

#include <ctime>

namespace networkService {

int64_t NetworkTimeController::now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC_RAW, &t);
    return int64_t(t.tv_sec) * 1000000000LL + int64_t(t.tv_nsec);
}

int64_t NetworkTimeController::currentAudioTime() const
{
    const double stamped = m_currentTime.load();
    return stamped > 0.0 ? int64_t(stamped) : now();
}

int64_t NetworkTimeController::clockOffset(const QUuid& unit) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clockOffsets.value(unit, 0);
}

void NetworkTimeController::setClockOffset(const QUuid& unit, int64_t offset)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clockOffsets.insert(unit, offset);
}

void NetworkTimeController::clearClockOffsets()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clockOffsets.clear();
}

} // namespace networkService
