// djfx::BitCrusher: the crush DJ effect: a sample-and-hold at 1 / (hold + 1) of the rate, holding
// the 8-bit-quantised mean of the previous hold frames (inputs clip at half scale). Audio thread.
#pragma once

#include <cstdint>

namespace djfx {

class BitCrusher
{
public:
    void prepare();
    void render(float** io, int frames);
    // Amount 0..1: hold length 8, 16, 32 or 64 frames.
    void setHoldAmount(float amount);

    int32_t holdLength() const { return m_holdLength; }
    // v AND mask, or v OR NOT mask when that is negative: both signs truncate toward zero.
    static int32_t quantise(int32_t v, uint32_t mask);
    // x x 2^32 as a signed 32-bit value, truncated and saturated.
    static int32_t toFixed(double x);

private:
    int32_t m_counter = 0;
    int32_t m_holdLength = 32;
    float m_reciprocal = 0.03125f;
    uint32_t m_mask = 0xFF000000u;
    float m_sums[2] = {0.0f, 0.0f};
    float m_held[2] = {0.0f, 0.0f};
};

} // namespace djfx
