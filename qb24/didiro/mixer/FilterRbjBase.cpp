#include "didiro/mixer/FilterRbjBase.h"

#include <cmath>

namespace zulFilter {

BiquadSection FilterRbjLowpass::compute() const
{
    const float cw = std::cos(m_w);
    const float alpha = std::sin(m_w) / (2.0f * m_q);
    const float c = 1.0f / (1.0f + alpha);
    const float b1 = (1.0f - cw) * c;
    // The section adds the feedback terms: a1 and a2 are stored negated.
    return {b1 * 0.5f, b1, b1 * 0.5f, 2.0f * cw * c, -(1.0f - alpha) * c};
}

BiquadSection FilterRbjHighpass::compute() const
{
    const float cw = std::cos(m_w);
    const float alpha = std::sin(m_w) / (2.0f * m_q);
    const float c = 1.0f / (1.0f + alpha);
    const float b1 = -(1.0f + cw) * c;
    return {-b1 * 0.5f, b1, -b1 * 0.5f, 2.0f * cw * c, -(1.0f - alpha) * c};
}

} // namespace zulFilter
