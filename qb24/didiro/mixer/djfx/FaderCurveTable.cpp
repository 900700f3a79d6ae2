#include "didiro/mixer/djfx/FaderCurveTable.h"

#include "didiro/mixer/djfx/FaderCurveData.h"

#include <algorithm>
#include <cmath>

namespace djfx {

FaderCurveTable::FaderCurveTable(const float (&gains)[Curves][Positions]) : m_rows(gains) {}

FaderCurveTable::~FaderCurveTable() = default;

int FaderCurveTable::clampCurve(int curve)
{
    return std::clamp(curve, 0, 127);
}

int FaderCurveTable::rowFor(int curve) const
{
    return int(std::lround(double(clampCurve(curve)) * 16.0 / double(m_maxCurve)));
}

float FaderCurveTable::gain(int row, int position) const
{
    return m_rows[std::clamp(row, 0, Curves - 1)][std::clamp(position, 0, Positions - 1)];
}

const FaderCurveTable& FaderCurveTable::crossfader()
{
    static const FaderCurveTable table(detail::crossfaderCurveData);
    return table;
}

} // namespace djfx
