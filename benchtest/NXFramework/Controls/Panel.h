// LPanel: a plain container control (also what an unregistered class name becomes); it scrolls
// its content as every scroll view does. The control library fills in the rest of its behaviour.
// Message thread.
#pragma once

#include "Controls/ScrollView.h"

namespace NX {

class LPanel : public LScrollView
{
public:
    LPanel(const RCPtr<LControl>& parent, const String& name) : LScrollView(parent, name) {}
    ~LPanel() override = default;
};

} // namespace NX
