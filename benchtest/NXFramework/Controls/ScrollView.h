// LScrollView: a control whose content scrolls inside it; base of lists and tree views. The control
// library fills in its behaviour; here it is constructed, styled and placed like every control.
// Message thread.
#pragma once

#include "ControlBase/Control.h"

namespace NX {

class LScrollView : public LControl
{
public:
    LScrollView(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    ~LScrollView() override = default;
};

} // namespace NX
