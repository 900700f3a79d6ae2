// LDropDownControl: the base of controls that open a drop-down part (combo box, combo slider).
// Message thread.
#pragma once

#include "ControlBase/Control.h"

namespace NX {

class LDropDownControl : public LControl
{
public:
    LDropDownControl(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    ~LDropDownControl() override = default;

protected:
    RCPtr<LNotificationHandler<LDropDownControl>> mDropDownHandlers;
    bool mDroppedDown = false;
    bool mClosing = false;
};

} // namespace NX
