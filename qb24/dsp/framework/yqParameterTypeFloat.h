// yqParameterTypeFloat: continuous parameter type with a linear natural range minimum..maximum,
// a printf format for the value and a unit. Base of most continuous types. Shared, any thread.
#pragma once

#include "dsp/framework/yqParameterType.h"

class yqParameterTypeFloat : public yqParameterType
{
public:
    // A format that is not one float conversion (plain text and "%%" aside) is replaced by "%.2f".
    yqParameterTypeFloat(float minimum, float maximum, const char* format, const char* unit);
    ~yqParameterTypeFloat() override;

    // The natural value printed with the format; with a negative minimum, "-0.0" reads "0.0".
    int formatValue(char* buffer, int size, float x) const override;
    // Reads a number (none read: current), clamps it to the range, normalises it; 0 when the
    // range is empty.
    float parseValue(const char* text, float current) const override;
    // minimum + (maximum - minimum) * x.
    float normalizedToValue(float x) const override;

    float minimum() const { return m_minimum; }
    float maximum() const { return m_maximum; }

protected:
    float m_minimum;
    float m_maximum;
};
