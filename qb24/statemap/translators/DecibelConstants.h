// Level thresholds derived from decibel values, computed once in single precision.
// Used by the continuous translators' level-meter curve and by level meters; any thread.
#pragma once

#include <cmath>

namespace DecibelConstants {

// Linear gain of a decibel value: 10^(dB * 0.05), in single precision.
inline float gainFromDecibels(float decibels)
{
    return powf(10.0f, decibels * 0.05f);
}

// Knee of the fader curve: the gain of -14 dB (about 0.199526235). Below it the level-meter
// curve is linear, above it logarithmic.
inline float faderCurveKnee()
{
    static const float knee = gainFromDecibels(-14.0f);
    return knee;
}

// Four times the knee (about 0.798104942): the divisor of the linear part of the fader curve.
inline float faderCurveKneeTimes4()
{
    static const float kneeTimes4 = faderCurveKnee() * 4.0f;
    return kneeTimes4;
}

// Floor of the level meters: the gain of -40 dB (0.01 in single precision).
inline float meterFloor()
{
    static const float floor = gainFromDecibels(-40.0f);
    return floor;
}

} // namespace DecibelConstants
