#include "Controls/Dialog.h"

#include "ControlBase/RootWindow.h"

namespace NX {

NXRESULT LDialog::End(int result)
{
    mResult = result;
    if (VetoEnd(result))
        return 1;
    if (RCPtr<LRootWindow> window = GetRootWindow())
        window->RequestClose(result);
    Send("NID_DIALOG_CLOSED");
    OnClosing();
    return NX_OK;
}

} // namespace NX
