// LListBoxItem: one item of a list box. The control library fills in its behaviour; here it is
// constructed, styled and placed like every control. Message thread.
#pragma once

#include "ControlBase/Control.h"

namespace NX {

class LListBoxItem : public LControl
{
public:
    LListBoxItem(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    ~LListBoxItem() override = default;
};

} // namespace NX
