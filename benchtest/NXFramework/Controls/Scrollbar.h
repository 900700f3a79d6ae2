// LScrollbar: a scroll bar. The control library fills in its behaviour; here it is constructed,
// styled and placed like every control. Message thread.
#pragma once

#include "ControlBase/Control.h"

namespace NX {

class LScrollbar : public LControl
{
public:
    LScrollbar(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    ~LScrollbar() override = default;
};

} // namespace NX
