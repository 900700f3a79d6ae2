#include "Controls/NumericUpDown.h"

namespace NX {

NXRESULT LNumericUpDown::OnCreated()
{
    SetNotFocusable(false);
    for (int i = 0; i < GetChildCount(); ++i) {
        RCPtr<LControl> child = GetChild(i);
        if (RCPtr<LButton>(child))
            child->SetNotFocusable(true);
    }
    return NX_OK;
}

} // namespace NX
