// LMenuListBoxItem: an item of a popup menu. The control library fills in its behaviour; here it is
// constructed, styled and placed like every control. Message thread.
#pragma once

#include "Controls/ListBoxItem.h"

namespace NX {

class LMenuListBoxItem : public LListBoxItem
{
public:
    LMenuListBoxItem(const RCPtr<LControl>& parent, const String& name) : LListBoxItem(parent, name)
    {}
    ~LMenuListBoxItem() override = default;
};

} // namespace NX
