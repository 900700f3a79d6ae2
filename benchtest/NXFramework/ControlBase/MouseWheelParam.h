// LMouseWheelParam: a wheel event (direction 0 down, 1 up, 2 and 3 the horizontal directions) at a
// point in client coordinates; allocated from its own pool of 4. Message thread.
#pragma once

#include "ControlBase/PointWithModifiersParam.h"

namespace NX {

class LMouseWheelParam : public LPointWithModifiersParam
{
    NX_DECLARE_REUSE_ALLOCATION(LMouseWheelParam, 4, false)
public:
    LMouseWheelParam(int px = 0, int py = 0, uint32_t mods = 0, int32_t dir = 0)
        : LPointWithModifiersParam(px, py, mods, 0), direction(dir)
    {}
    ~LMouseWheelParam() override = default;
    // The base text, then "  direction: up" (direction not 0) or "  direction: down".
    String ToString() const override
    {
        return LPointWithModifiersParam::ToString() +
               String::Format("  direction: %s", direction != 0 ? "up" : "down");
    }
    bool IsVertical() const { return direction == 0 || direction == 1; }

    int32_t direction;
};

} // namespace NX
