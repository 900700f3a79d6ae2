#include "didiro/mixer/djfx/FaderCurveMap.h"

#include "didiro/mixer/djfx/FaderCurveData.h"

#include <algorithm>
#include <iterator>

namespace djfx {

FaderCurveMap::FaderCurveMap(const float (&gains)[Curves][Positions]) : FaderCurveTable(gains) {}

FaderCurveMap::~FaderCurveMap() = default;

int FaderCurveMap::rowFor(int curve) const
{
    const int c = clampCurve(curve);
    return int(std::upper_bound(std::begin(BreakPoints), std::end(BreakPoints), c) -
               std::begin(BreakPoints));
}

const FaderCurveMap& FaderCurveMap::channelFader()
{
    static const FaderCurveMap map(detail::channelFaderCurveData);
    return map;
}

} // namespace djfx
