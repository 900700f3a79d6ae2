// LToolTip: the tool tip child a control shows over itself; its text is set, then it is shown or
// hidden. Message thread.
#pragma once

#include "ControlBase/Control.h"

namespace NX {

class LToolTip : public LControl
{
public:
    LToolTip(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    ~LToolTip() override = default;
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
};

} // namespace NX
