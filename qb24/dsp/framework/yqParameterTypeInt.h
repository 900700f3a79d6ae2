// yqParameterTypeInt: stepped parameter type of stepCount + 1 integer indices from minimumIndex,
// printed with a printf format of the index. Base of the note, on/off and string types. Shared,
// any thread.
#pragma once

#include "dsp/framework/yqParameterType.h"

class yqParameterTypeInt : public yqParameterType
{
public:
    // coarseStep: 1 below 20 steps, else 12 when the steps are a multiple of 12, else 10. A format
    // that is not one integer conversion (plain text and "%%" aside) is replaced by "%d".
    yqParameterTypeInt(int32_t minimumIndex, int32_t stepCount, const char* format,
                       const char* unit = nullptr);
    ~yqParameterTypeInt() override;

    // The index printed with the format, sign of zero removed.
    int formatValue(char* buffer, int size, float x) const override;
    // Reads an integer (none read: the current index); below the minimum 0, above the last index
    // 1 (0 without steps), else the index's normalised value.
    float parseValue(const char* text, float current) const override;
    // The index as a float.
    float normalizedToValue(float x) const override;

    int32_t coarseStep() const { return m_coarseStep; }

protected:
    int coarseIndexStep() const override { return m_coarseStep; }

    int32_t m_coarseStep;
};
