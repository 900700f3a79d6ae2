#include "didiro/events/BeatQuantizer.h"

#include <cmath>

double BeatQuantizer::quantize(double position, double unit) const
{
    if (unit == 0.0 || !analysed.load(std::memory_order_relaxed))
        return position;
    const double g = unit * 0.125;
    const double q = position / g;
    if (!std::isfinite(q))
        return position;
    return g * std::round(q); // std::round rounds halves away from zero
}

double BeatQuantizer::gridPointBefore(double position) const
{
    const double v = value.load(std::memory_order_relaxed);
    if (v == 0.0 || !analysed.load(std::memory_order_relaxed))
        return position;
    const double g = v * 0.125;
    const double q = position / g;
    if (!std::isfinite(q))
        return position;
    const double r = g * std::round(q);
    return position <= r ? r - g : r;
}
