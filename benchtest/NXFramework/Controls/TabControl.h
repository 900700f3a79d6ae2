// LTabControl: a row of tabs that selects one of its pages. The control library fills in its
// behaviour; here it is constructed, styled and placed like every control. Message thread.
#pragma once

#include "ControlBase/Control.h"

namespace NX {

class LTabControl : public LControl
{
public:
    LTabControl(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    ~LTabControl() override = default;
};

} // namespace NX
