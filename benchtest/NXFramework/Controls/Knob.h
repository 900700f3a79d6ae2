// LKnob: a rotary knob that sets the control's normalized value. The control library fills in its
// behaviour; here it is constructed, styled and placed like every control. Message thread.
#pragma once

#include "ControlBase/Control.h"

namespace NX {

class LKnob : public LControl
{
public:
    LKnob(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    ~LKnob() override = default;
};

} // namespace NX
