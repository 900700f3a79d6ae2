// LTreeView: a tree of items in a scroll view. The control library fills in its behaviour; here it
// is constructed, styled and placed like every control. Message thread.
#pragma once

#include "Controls/ScrollView.h"

namespace NX {

class LTreeView : public LScrollView
{
public:
    LTreeView(const RCPtr<LControl>& parent, const String& name) : LScrollView(parent, name) {}
    ~LTreeView() override = default;
};

} // namespace NX
