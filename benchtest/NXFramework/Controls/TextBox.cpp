#include "Controls/TextBox.h"

#include "Application/FrameworkApp.h"
#include "ObjectBase/WrapperStringable.h"
#include "System/ClipBoard.h"

namespace NX {

bool LTextBox::IsEditEnabled(int command)
{
    switch (command) {
    case kEditCopy: return !GetText().IsEmpty();
    case kEditCut:
    case kEditDelete: return !mReadOnly && !GetText().IsEmpty();
    case kEditPaste: return !mReadOnly;
    default: return false;
    }
}

NXRESULT LTextBox::PerformEdit(int command)
{
    LFrameworkApp* app = LFrameworkApp::GetCurrent();
    const RCPtr<LClipboard> clipboard = app ? app->GetClipboard() : RCPtr<LClipboard>();
    if (!IsEditEnabled(command))
        return 1;
    switch (command) {
    case kEditCopy:
    case kEditCut:
        if (clipboard)
            clipboard->SetContent(RCPtr<LRefCountedObject>(new LStringWrapper(GetText())));
        if (command == kEditCut)
            SetText(String(), true);
        return NX_OK;
    case kEditDelete: SetText(String(), true); return NX_OK;
    case kEditPaste: {
        if (!clipboard)
            return NX_E_FAIL;
        const RCPtr<LStringWrapper> content(clipboard->GetContent());
        SetText(GetText() + (content ? static_cast<const String&>(*content) : String()), true);
        return NX_OK;
    }
    default: return NX_E_INVALIDARG;
    }
}

NXRESULT LTextBox::QueryCommandEnabled(int, int, const String& name, bool& enabled)
{
    static const char* const names[] = {"NID_EDIT_DELETE_REQ", "NID_EDIT_CUT_REQ",
                                        "NID_EDIT_COPY_REQ", "NID_EDIT_PASTE_REQ"};
    for (int command = 0; command < 4; ++command)
        if (name == names[command]) {
            enabled = IsEditEnabled(command);
            return NX_OK;
        }
    return 1;
}

} // namespace NX
