// SyncTempo: the tempo comparison of the sync controls: two tempos are equal when they differ by
// less than the double epsilon, or by at most 1e-5 relative to the larger magnitude. Any thread.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace SyncTempo {

inline bool equal(double a, double b)
{
    const double difference = std::fabs(a - b);
    if (difference < std::numeric_limits<double>::epsilon())
        return true;
    const double larger = std::max(std::fabs(a), std::fabs(b));
    if (larger != 0.0 && difference / larger <= 1e-5)
        return true;
    return a == b;
}

} // namespace SyncTempo
