// LMainMenu: the menu bar; its menus come from the control's string table. The control library
// fills in its behaviour; here it is constructed, styled and placed like every control. Message
// thread.
#pragma once

#include "ControlBase/Control.h"

namespace NX {

class LMainMenu : public LControl
{
public:
    LMainMenu(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    ~LMainMenu() override = default;
};

} // namespace NX
