// LPanel: a plain container control (also what an unregistered class name becomes). The control
// library fills in its behaviour; here it is constructed, styled and placed like every control.
// Message thread.
#pragma once

#include "ControlBase/Control.h"

namespace NX {

class LPanel : public LControl
{
public:
    LPanel(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    ~LPanel() override = default;
};

} // namespace NX
