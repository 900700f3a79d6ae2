// LMouseButtonParam: a mouse button event (button 1 left, 2 middle, 4 right; double-click flag;
// the buttons held), made by the root window and passed on with the press, release and click
// notifications; allocated from a pool of 32. Message thread.
#pragma once

#include "ControlBase/PointWithModifiersParam.h"

namespace NX {

class LMouseButtonParam : public LPointWithModifiersParam
{
    NX_DECLARE_REUSE_ALLOCATION(LMouseButtonParam, 32, false)
public:
    enum Buttons { kLeft = 1, kMiddle = 2, kRight = 4 };

    LMouseButtonParam(int32_t btn = kLeft, int px = 0, int py = 0, uint32_t mods = 0,
                      uint8_t doubleClick = 0, uint32_t state = 0, int32_t index = 0)
        : LPointWithModifiersParam(px, py, mods, index), button(btn), doubleClickFlag(doubleClick),
          buttonState(state)
    {}
    ~LMouseButtonParam() override = default;

    int32_t button;
    uint8_t doubleClickFlag;
    uint32_t buttonState;
};

} // namespace NX
