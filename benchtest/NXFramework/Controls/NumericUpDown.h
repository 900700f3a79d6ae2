// LNumericUpDown: a number field with two stepping buttons; the field takes the focus, the
// buttons do not. Message thread.
#pragma once

#include "Controls/Button.h"
#include "Controls/Panel.h"
#include "Controls/TextBox.h"

namespace NX {

class LNumericUpDown : public LPanel
{
public:
    LNumericUpDown(const RCPtr<LControl>& parent, const String& name) : LPanel(parent, name) {}
    ~LNumericUpDown() override = default;
    NXRESULT OnCreated() override;

protected:
    RCPtr<LNotificationHandler<LNumericUpDown>> mUpDownHandlers;
    RCPtr<LTextBox> mField;
    RCPtr<LButton> mUp;
    RCPtr<LButton> mDown;
    RCPtr<LControl> mLinked;
    double mStep = 1.0;
    int32_t mValueState = 0;
};

} // namespace NX
