// Equality of tempos, speeds, rates and positions in the audio path: two doubles are equal when
// they differ by less than 2.220446049250313e-16, or by at most 1e-5 of the larger magnitude.
// Any thread.
#pragma once

#include <algorithm>
#include <cmath>

inline bool fuzzyEqual(double a, double b)
{
    const double difference = std::fabs(a - b);
    if (difference < 2.220446049250313e-16)
        return true;
    return difference <= 1e-5 * std::max(std::fabs(a), std::fabs(b));
}
