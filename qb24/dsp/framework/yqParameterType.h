// yqParameterType: turns a parameter's normalised value (0..1) into the value and text a musician
// reads, parses typed text back, and maps stepped parameters between normalised values and integer
// indices. Type objects are built once and shared by every module; all operations are pure
// functions of their arguments, so any thread may call them at any time (no allocation).
// Texts are written into a caller's buffer of `size` bytes (always zero-terminated, cut to fit).
#pragma once

#include <cstdint>
#include <string>

class yqParameterType
{
public:
    yqParameterType(const char* format, const char* unit, int32_t minimumIndex, int32_t stepCount);
    yqParameterType(const yqParameterType&) = delete;
    yqParameterType& operator=(const yqParameterType&) = delete;
    virtual ~yqParameterType();

    // The value text of x; returns its length.
    virtual int formatValue(char* buffer, int size, float x) const;
    // The unit text (the unit, empty when there is none).
    virtual void formatUnit(char* buffer, int size, float x) const;
    // formatValue, one blank, then formatUnit.
    virtual void formatValueWithUnit(char* buffer, int size, float x) const;
    // minimumIndex + min(stepCount, integer part of stepCount * x + 0.5), x taken in 0..1.
    virtual int normalizedToIndex(float x) const;
    // 0 at or below minimumIndex, 1 at or above minimumIndex + stepCount, else the fraction.
    virtual float indexToNormalized(int index) const;
    // The normalised value of typed text; text that cannot be read gives `current`.
    virtual float parseValue(const char* text, float current) const;
    // The natural value of x (the base: x itself).
    virtual float normalizedToValue(float x) const;
    // A step of `delta` from current: continuous types by 0.005 (0.05 in mode 2), clamped to 0..1;
    // stepped types by one index (coarseStep in mode 2).
    virtual float stepNormalized(int delta, int mode, float current) const;
    virtual int32_t stepCount() const;
    virtual int32_t minimumIndex() const;
    // The list of choice texts and its count; none (null, 0) except for the string type.
    virtual const char* const* valueTexts(int& count) const;
    virtual uint8_t displayFlag() const;
    virtual void setDisplayFlag(uint8_t flag);
    virtual float normalizedMinimum() const;
    virtual float normalizedMaximum() const;
    // The printf format (or a type-specific text) and the unit; may be null.
    virtual const char* format() const;
    virtual const char* unit() const;

    // Convenience forms for non-real-time callers.
    std::string valueText(float x) const;
    std::string unitText(float x) const;

    // Size of the text buffers the convenience forms use.
    static constexpr int kTextSize = 256;

protected:
    // Index step of a coarse move (mode 2) for stepped types.
    virtual int coarseIndexStep() const { return 1; }

    const char* m_format;
    const char* m_unit;
    int32_t m_minimumIndex;
    int32_t m_stepCount;
    uint8_t m_displayFlag = 1;
};
