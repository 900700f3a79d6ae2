// LLabel: a text label; it never takes the focus. A label whose text does not fit its look shows
// the whole text as its tool tip. Message thread.
#pragma once

#include "ControlBase/Control.h"

namespace NX {

class LLabel : public LControl
{
public:
    LLabel(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    ~LLabel() override = default;
    NXRESULT OnCreated() override
    {
        SetNotFocusable(true);
        return NX_OK;
    }
    String GetToolTipText() const override { return GetToolTipOrCutText(); }
};

} // namespace NX
