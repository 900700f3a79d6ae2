// LCheckedListBoxItem: an item of a checked list box. The control library fills in its behaviour;
// here it is constructed, styled and placed like every control. Message thread.
#pragma once

#include "Controls/ListBoxItem.h"

namespace NX {

class LCheckedListBoxItem : public LListBoxItem
{
public:
    LCheckedListBoxItem(const RCPtr<LControl>& parent, const String& name)
        : LListBoxItem(parent, name)
    {}
    ~LCheckedListBoxItem() override = default;
};

} // namespace NX
