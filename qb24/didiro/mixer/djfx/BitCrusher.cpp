#include "didiro/mixer/djfx/BitCrusher.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace djfx {

void BitCrusher::prepare()
{
    m_counter = 0;
    m_holdLength = 32;
    m_reciprocal = 0.03125f;
    m_mask = 0xFF000000u;
    m_sums[0] = m_sums[1] = 0.0f;
    m_held[0] = m_held[1] = 0.0f;
}

void BitCrusher::setHoldAmount(float amount)
{
    static const int32_t lengths[4] = {8, 16, 32, 64};
    const float a = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.5f;
    m_sums[0] = m_sums[1] = 0.0f;
    m_holdLength = lengths[std::clamp(int(std::floor(4.0f * 0.99999f * a)), 0, 3)];
    m_reciprocal = 1.0f / float(m_holdLength);
}

int32_t BitCrusher::quantise(int32_t v, uint32_t mask)
{
    const int32_t q = int32_t(uint32_t(v) & mask);
    return q < 0 ? int32_t(uint32_t(v) | ~mask) : q;
}

int32_t BitCrusher::toFixed(double x)
{
    if (std::isnan(x))
        return 0;
    const double v = std::trunc(x * 4294967296.0);
    if (v >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (v <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

void BitCrusher::render(float** io, int frames)
{
    for (int i = 0; i < frames; ++i) {
        if (m_counter < m_holdLength) {
            ++m_counter;
            for (int c = 0; c < 2; ++c) {
                m_sums[c] += float(quantise(toFixed(io[c][i]), m_mask));
                io[c][i] = m_held[c];
            }
        } else {
            for (int c = 0; c < 2; ++c) {
                const int32_t q =
                    quantise(toFixed(double(m_sums[c] * m_reciprocal) / 4294967296.0), m_mask);
                m_held[c] = float(double(q) / 4294967296.0);
                m_sums[c] = 0.0f;
                io[c][i] = m_held[c];
            }
            m_counter = 0;
        }
    }
}

} // namespace djfx
