#include "dsp/framework/yqParameterTypeInt.h"

#include "dsp/framework/ParameterText.h"

#include <string>

namespace {

const char* checkedIntFormat(const char* format)
{
    return yqText::isSafeFormat(format, yqText::kIntConversions, false) ? format : "%d";
}

int32_t coarseStepFor(int32_t steps)
{
    if (steps < 20)
        return 1;
    return steps % 12 == 0 ? 12 : 10;
}

} // namespace

yqParameterTypeInt::yqParameterTypeInt(int32_t minimumIndex, int32_t stepCount, const char* format,
                                       const char* unit)
    : yqParameterType(checkedIntFormat(format), unit, minimumIndex, stepCount),
      m_coarseStep(coarseStepFor(stepCount))
{}

yqParameterTypeInt::~yqParameterTypeInt() = default;

int yqParameterTypeInt::formatValue(char* buffer, int size, float x) const
{
    if (!buffer || size <= 0)
        return 0;
    yqText::printInt(buffer, size, m_format ? m_format : "%d", normalizedToIndex(x));
    yqText::removeSignOfZero(buffer);
    return int(std::char_traits<char>::length(buffer));
}

float yqParameterTypeInt::parseValue(const char* text, float current) const
{
    long index = normalizedToIndex(current);
    long read = 0;
    if (yqText::readInt(text, read))
        index = read;
    if (index < m_minimumIndex)
        return 0.0f;
    if (index > long(m_minimumIndex) + m_stepCount)
        return m_stepCount == 0 ? 0.0f : 1.0f;
    return indexToNormalized(int(index));
}

float yqParameterTypeInt::normalizedToValue(float x) const
{
    return float(normalizedToIndex(x));
}
