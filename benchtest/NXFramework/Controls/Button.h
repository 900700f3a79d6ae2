// LButton: a push button that sends its click notifications. The control library fills in its
// behaviour; here it is constructed, styled and placed like every control. Message thread.
#pragma once

#include "ControlBase/Control.h"

namespace NX {

class LButton : public LControl
{
public:
    LButton(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    ~LButton() override = default;
};

} // namespace NX
