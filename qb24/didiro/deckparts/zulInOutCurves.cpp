#include "didiro/deckparts/zulInOutCurves.h"

#include <algorithm>
#include <cmath>

namespace zulInOutCurves {

NormExponential::NormExponential(float scale, float curvature, float minimum, float maximum,
                                 float control)
    : m_scale(scale), m_curvature(curvature), m_minimumExponent(minimum), m_maximumExponent(maximum)
{
    setExponentFor(control);
    NormExponential::update();
}

void NormExponential::setExponentFor(float control)
{
    const float c = std::clamp(std::isnan(control) ? 0.0f : control, 0.0f, 1.0f);
    // A curvature of 0 would divide 0 by 0: its limit is the straight mapping c.
    const float shape = m_curvature == 0.0f
                            ? c
                            : (std::exp(c * m_curvature) - 1.0f) / (std::exp(m_curvature) - 1.0f);
    m_exponent = m_minimumExponent + shape * (m_maximumExponent - m_minimumExponent);
}

void NormExponential::configure(float control)
{
    setExponentFor(control);
    update();
}

void NormExponential::update()
{
    m_coefficient = m_exponent == 0.0f ? 0.0f : m_scale / (std::exp(m_exponent) - 1.0f);
}

float NormExponential::value(float x)
{
    if (m_exponent == 0.0f)
        return m_scale * x;
    return m_coefficient * std::exp(x * m_exponent) - m_coefficient;
}

} // namespace zulInOutCurves
