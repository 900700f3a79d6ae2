// LDialog: a panel shown as the root of its own window; ending it with a result closes that
// window (at the next idle turn) and sends "NID_DIALOG_CLOSED". Message thread.
#pragma once

#include "Controls/Panel.h"

namespace NX {

class LDialog : public LPanel
{
public:
    LDialog(const RCPtr<LControl>& parent, const String& name) : LPanel(parent, name) {}
    ~LDialog() override = default;

    // Stores the result; unless vetoed, requests the window's close with it.
    NXRESULT End(int result);
    int GetResult() const { return mResult; }
    // A veto of the end (cancel handlers); none by default.
    virtual bool VetoEnd(int) { return false; }
    virtual void OnClosing() {}

private:
    int mResult = 0;
};

} // namespace NX
