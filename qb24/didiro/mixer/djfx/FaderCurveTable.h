// djfx::FaderCurveTable: a family of 17 fader curves of 128 gains each (0 to 1 for positions 0 to
// 127), of which a curve setting (0 to 127) picks one. The one instance is the crossfader table;
// djfx::FaderCurveMap derives from it for the channel faders. Built once, read-only, any thread.
#pragma once

#include <cstdint>

namespace djfx {

class FaderCurveTable
{
public:
    static constexpr int Curves = 17;
    static constexpr int Positions = 128;

    explicit FaderCurveTable(const float (&gains)[Curves][Positions]);
    virtual ~FaderCurveTable();

    FaderCurveTable(const FaderCurveTable&) = delete;
    FaderCurveTable& operator=(const FaderCurveTable&) = delete;

    // The curve for a setting: setting x 16 / 127 rounded, halves away from zero (0 -> 0,
    // 64 -> 8, 127 -> 16). Settings outside 0..127 count as the nearest end.
    virtual int rowFor(int curve) const;
    // The gain of a curve at a position (both clamped into the table).
    float gain(int row, int position) const;
    float gainForCurve(int curve, int position) const { return gain(rowFor(curve), position); }
    int32_t maxCurve() const { return m_maxCurve; }

    // The crossfader's curves.
    static const FaderCurveTable& crossfader();

protected:
    static int clampCurve(int curve);

private:
    int32_t m_maxCurve = 127;
    const float (*m_rows)[Positions];
};

} // namespace djfx
