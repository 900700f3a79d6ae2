#include "System/StopWatch.h"

#include <juce_core/juce_core.h>

#include <ctime>

namespace NX {

int64_t GetMicrosecondTime()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + static_cast<int64_t>(now.tv_nsec) / 1000;
}

uint32_t GetTickCount()
{
    return juce::Time::getMillisecondCounter();
}

} // namespace NX
