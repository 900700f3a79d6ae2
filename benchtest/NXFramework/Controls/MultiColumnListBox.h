// LMultiColumnListBox: a list box with sortable columns. The control library fills in its
// behaviour; here it is constructed, styled and placed like every control. Message thread.
#pragma once

#include "Controls/ListBox.h"

namespace NX {

class LMultiColumnListBox : public LListBox
{
public:
    LMultiColumnListBox(const RCPtr<LControl>& parent, const String& name) : LListBox(parent, name)
    {}
    ~LMultiColumnListBox() override = default;
};

} // namespace NX
