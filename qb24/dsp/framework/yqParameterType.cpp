#include "dsp/framework/yqParameterType.h"

#include "dsp/framework/ParameterText.h"

#include <algorithm>
#include <cmath>

namespace {

float clampUnit(float x)
{
    if (!(x >= 0.0f)) // also NaN
        return 0.0f;
    return x > 1.0f ? 1.0f : x;
}

} // namespace

yqParameterType::yqParameterType(const char* format, const char* unit, int32_t minimumIndex,
                                 int32_t stepCount)
    : m_format(format), m_unit(unit), m_minimumIndex(minimumIndex), m_stepCount(stepCount)
{}

yqParameterType::~yqParameterType() = default;

int yqParameterType::formatValue(char* buffer, int size, float x) const
{
    if (!yqText::isSafeFormat(m_format, yqText::kFloatConversions, true))
        return yqText::printDouble(buffer, size, "%.2f", double(normalizedToValue(x)));
    return yqText::printDouble(buffer, size, m_format ? m_format : "%.2f",
                               double(normalizedToValue(x)));
}

void yqParameterType::formatUnit(char* buffer, int size, float) const
{
    yqText::copy(buffer, size, m_unit);
}

void yqParameterType::formatValueWithUnit(char* buffer, int size, float x) const
{
    if (!buffer || size <= 0)
        return;
    int n = formatValue(buffer, size, x);
    if (n + 1 < size) {
        buffer[n++] = ' ';
        buffer[n] = '\0';
        formatUnit(buffer + n, size - n, x);
    }
}

int yqParameterType::normalizedToIndex(float x) const
{
    const float v = clampUnit(x);
    const int steps = int(double(float(m_stepCount) * v) + 0.5);
    return m_minimumIndex + std::min(m_stepCount, steps);
}

float yqParameterType::indexToNormalized(int index) const
{
    if (index <= m_minimumIndex)
        return 0.0f;
    if (index >= m_minimumIndex + m_stepCount)
        return 1.0f;
    return float(index - m_minimumIndex) / float(m_stepCount);
}

float yqParameterType::parseValue(const char* text, float current) const
{
    double v = 0.0;
    if (!yqText::readDouble(text, v) || std::isnan(v))
        return current;
    return clampUnit(float(v));
}

float yqParameterType::normalizedToValue(float x) const
{
    return x;
}

float yqParameterType::stepNormalized(int delta, int mode, float current) const
{
    if (stepCount() == 0)
        return clampUnit(current + float(delta) * (mode == 2 ? 0.05f : 0.005f));
    const int index = normalizedToIndex(current) + delta * (mode == 2 ? coarseIndexStep() : 1);
    return indexToNormalized(index);
}

int32_t yqParameterType::stepCount() const
{
    return m_stepCount;
}

int32_t yqParameterType::minimumIndex() const
{
    return m_minimumIndex;
}

const char* const* yqParameterType::valueTexts(int& count) const
{
    count = 0;
    return nullptr;
}

uint8_t yqParameterType::displayFlag() const
{
    return m_displayFlag;
}

void yqParameterType::setDisplayFlag(uint8_t flag)
{
    m_displayFlag = flag;
}

float yqParameterType::normalizedMinimum() const
{
    return 0.0f;
}

float yqParameterType::normalizedMaximum() const
{
    return 1.0f;
}

const char* yqParameterType::format() const
{
    return m_format;
}

const char* yqParameterType::unit() const
{
    return m_unit;
}

std::string yqParameterType::valueText(float x) const
{
    char buffer[kTextSize];
    formatValue(buffer, kTextSize, x);
    return std::string(buffer);
}

std::string yqParameterType::unitText(float x) const
{
    char buffer[kTextSize];
    formatUnit(buffer, kTextSize, x);
    return std::string(buffer);
}
