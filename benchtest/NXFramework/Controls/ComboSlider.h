// LComboSlider: a value field that drops down a slider panel. Message thread.
#pragma once

#include "Controls/DropDownControl.h"
#include "Controls/Panel.h"

namespace NX {

class LComboSlider : public LDropDownControl
{
public:
    LComboSlider(const RCPtr<LControl>& parent, const String& name) : LDropDownControl(parent, name)
    {}
    ~LComboSlider() override = default;

protected:
    RCPtr<LNotificationHandler<LComboSlider>> mComboSliderHandlers;
    RCPtr<LPanel> mDropDownPanel;
    void* mSliderLink = nullptr;
};

} // namespace NX
