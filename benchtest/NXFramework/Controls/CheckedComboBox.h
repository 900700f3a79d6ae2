// LCheckedComboBox: a combo box whose list items carry check marks. The control library fills in
// its behaviour; here it is constructed, styled and placed like every control. Message thread.
#pragma once

#include "Controls/ComboBox.h"

namespace NX {

class LCheckedComboBox : public LComboBox
{
public:
    LCheckedComboBox(const RCPtr<LControl>& parent, const String& name) : LComboBox(parent, name) {}
    ~LCheckedComboBox() override = default;
};

} // namespace NX
