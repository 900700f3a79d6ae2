#include "dsp/framework/yqParameterTypeFloat.h"

#include "dsp/framework/ParameterText.h"

#include <algorithm>
#include <cmath>

namespace {

const char* checkedFloatFormat(const char* format)
{
    return yqText::isSafeFormat(format, yqText::kFloatConversions, true) ? format : "%.2f";
}

} // namespace

yqParameterTypeFloat::yqParameterTypeFloat(float minimum, float maximum, const char* format,
                                           const char* unit)
    : yqParameterType(checkedFloatFormat(format), unit, 0, 0), m_minimum(minimum),
      m_maximum(maximum)
{}

yqParameterTypeFloat::~yqParameterTypeFloat() = default;

int yqParameterTypeFloat::formatValue(char* buffer, int size, float x) const
{
    if (!buffer || size <= 0)
        return 0;
    yqText::printDouble(buffer, size, m_format ? m_format : "%.2f", double(normalizedToValue(x)));
    if (m_minimum < 0.0f)
        yqText::removeSignOfZero(buffer);
    return int(std::char_traits<char>::length(buffer));
}

float yqParameterTypeFloat::parseValue(const char* text, float current) const
{
    double v = double(normalizedToValue(current));
    double read = 0.0;
    if (yqText::readDouble(text, read) && !std::isnan(read))
        v = read;
    if (m_maximum == m_minimum)
        return 0.0f;
    const double lo = std::min(m_minimum, m_maximum);
    const double hi = std::max(m_minimum, m_maximum);
    v = std::clamp(v, lo, hi);
    return float((v - double(m_minimum)) / (double(m_maximum) - double(m_minimum)));
}

float yqParameterTypeFloat::normalizedToValue(float x) const
{
    return m_minimum + (m_maximum - m_minimum) * x;
}
