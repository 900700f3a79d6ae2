// LProgressBar: a progress bar that shows the control's normalized value. The control library fills
// in its behaviour; here it is constructed, styled and placed like every control. Message thread.
#pragma once

#include "ControlBase/Control.h"

namespace NX {

class LProgressBar : public LControl
{
public:
    LProgressBar(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    ~LProgressBar() override = default;
};

} // namespace NX
