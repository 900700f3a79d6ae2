#include "didiro/core/SilentBuffer.h"

#include <cmath>

bool isSilentBuffer(float* const* buffer, int frames, float threshold)
{
    if (!buffer || frames <= 0)
        return true;
    for (int channel = 0; channel < 2; ++channel) {
        const float* samples = buffer[channel];
        if (!samples)
            continue;
        for (int i = 0; i < frames; ++i) {
            // Written so that a NaN fails the test.
            if (!(std::fabs(samples[i]) <= threshold))
                return false;
        }
    }
    return true;
}
