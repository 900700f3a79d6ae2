// LLabel: a text label; it never takes the focus. Message thread.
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
};

} // namespace NX
