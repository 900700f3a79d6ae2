// djfx::FaderCurveMap: the channel faders' family of 17 curves. A curve setting picks its curve
// through 17 break points (6, 12, ..., 60, 66, 76, ..., 116, 128) instead of by rounding.
// Built once, read-only, any thread.
#pragma once

#include "didiro/mixer/djfx/FaderCurveTable.h"

#include <cstdint>

namespace djfx {

class FaderCurveMap : public FaderCurveTable
{
public:
    static constexpr uint8_t BreakPoints[Curves] = {6,  12, 18, 24, 30, 36,  42,  48, 54,
                                                    60, 66, 76, 86, 96, 106, 116, 128};

    explicit FaderCurveMap(const float (&gains)[Curves][Positions]);
    ~FaderCurveMap() override;

    // The number of break points less than or equal to the setting: 0-5 -> 0, 6-11 -> 1, ...,
    // 60-65 -> 10, 66-75 -> 11, ..., 116-127 -> 16.
    int rowFor(int curve) const override;

    // The channel faders' curves.
    static const FaderCurveMap& channelFader();
};

} // namespace djfx
