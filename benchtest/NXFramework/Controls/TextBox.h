// LTextBox: an editable text field. It takes part in the edit commands (delete, cut, copy,
// paste) through the clipboard; the whole text is the selection. Message thread.
#pragma once

#include "ControlBase/Control.h"

namespace NX {

class LTextBox : public LControl
{
public:
    LTextBox(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    ~LTextBox() override = default;

    bool SupportsEdit(int) const override { return true; }
    bool IsEditEnabled(int command) override;
    NXRESULT PerformEdit(int command) override;
    NXRESULT QueryCommandEnabled(int, int, const String& name, bool& enabled) override;
    void SetReadOnly(bool readOnly) { mReadOnly = readOnly; }

private:
    bool mReadOnly = false;
};

} // namespace NX
