// LSlider: a slider that sets the control's normalized value. The control library fills in its
// behaviour; here it is constructed, styled and placed like every control. Message thread.
#pragma once

#include "ControlBase/Control.h"

namespace NX {

class LSlider : public LControl
{
public:
    LSlider(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    ~LSlider() override = default;
};

} // namespace NX
