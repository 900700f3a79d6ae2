// LComboMenu: a button that opens a menu of choices. The control library fills in its behaviour;
// here it is constructed, styled and placed like every control. Message thread.
#pragma once

#include "ControlBase/Control.h"

namespace NX {

class LComboMenu : public LControl
{
public:
    LComboMenu(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    ~LComboMenu() override = default;
};

} // namespace NX
