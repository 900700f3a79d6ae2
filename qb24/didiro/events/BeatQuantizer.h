// BeatQuantizer: the quantise grid of a deck's position-modifier stack. The deck writes `value`
// from its quantise setting (idle thread), the beat-grid side sets `analysed`; the modifiers read
// both on the audio thread, so both are atomic.
#pragma once

#include <atomic>

class BeatQuantizer
{
public:
    BeatQuantizer() = default;
    BeatQuantizer(const BeatQuantizer&) = delete;
    BeatQuantizer& operator=(const BeatQuantizer&) = delete;
    virtual ~BeatQuantizer() = default;

    // Rounds the position to the nearest multiple of unit / 8 beats (halves away from zero). The
    // position is returned unchanged when unit is 0, the grid is not analysed, or the quotient is
    // not finite.
    double quantize(double position, double unit) const;
    // The largest grid point (of `value`) strictly below the position; unchanged as above.
    double gridPointBefore(double position) const;

    // Quantise unit in eighths of a beat (8 one beat, 32 one bar); 0 switches quantising off.
    std::atomic<double> value{0.0};
    // The loaded track's beat grid is analysed.
    std::atomic<bool> analysed{false};
};
