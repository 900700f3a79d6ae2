// Translator of bipolar continuous values (type code 11): a normalized-float value whose displayed
// value follows two straight lines meeting at a centre value, so the centre sits at the middle of
// the control's travel even when it is not half-way between the ends. Everything but the curve, the
// own-kind test and the increment rules is NormalizedFloatTranslator's. Threads as the base.
#pragma once

#include "statemap/translators/NormalizedFloatTranslator.h"

class BiLinearTranslator : public NormalizedFloatTranslator
{
    Q_OBJECT

public:
    // Extension after the normalized-float payload: the displayed value at position 0.5.
    enum BiLinearOffset : int {
        CentreOffset = 88,
        ExtensionSize = 8,
        BiLinearPayloadSize = 96,
    };
    static constexpr int32_t kType = 11;

    explicit BiLinearTranslator(Property* owner);
    ~BiLinearTranslator() override;

    // Initial state of a bilinear property: range -100..100, centre 0, curve 0, the given format,
    // normalised value, default and grid.
    static State createInitialState(const char* format, float value, float defaultValue,
                                    float grid);

    using NormalizedFloatTranslator::decValue;
    using NormalizedFloatTranslator::incValue;
    // Steps in normalised units: value + diff capped at `limit` (inc) or value - diff floored at
    // `limit` (dec); the other arguments are not used.
    void incValue(bool roundRobin, bool unNormalized, float diff, float limit, float lowLimit,
                  double timestamp) override;
    void decValue(bool roundRobin, bool unNormalized, float diff, float limit, float highLimit,
                  double timestamp) override;

    // Bilinear when minimum < centre < maximum, else linear; no grid rounding.
    float toUnnormalized(const State& state, float x) const override;
    float toNormalized(const State& state, float u) const override;
    bool isOwnStateType(const State& state) const override;
};

// The name the state builders of other subsystems use.
using BilinearTranslator = BiLinearTranslator;
