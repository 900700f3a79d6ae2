// LFileDropper: a target for dropped files. The control library fills in its behaviour; here it is
// constructed, styled and placed like every control. Message thread.
#pragma once

#include "ControlBase/Control.h"

namespace NX {

class LFileDropper : public LControl
{
public:
    LFileDropper(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    ~LFileDropper() override = default;
};

} // namespace NX
