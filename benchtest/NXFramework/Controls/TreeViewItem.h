// LTreeViewItem: one item of a tree view. The control library fills in its behaviour; here it is
// constructed, styled and placed like every control. Message thread.
#pragma once

#include "ControlBase/Control.h"

namespace NX {

class LTreeViewItem : public LControl
{
public:
    LTreeViewItem(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    ~LTreeViewItem() override = default;
};

} // namespace NX
