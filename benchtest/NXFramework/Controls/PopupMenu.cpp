#include "Controls/PopupMenu.h"

#include "Include/Assert.h"

namespace NX {

LPopupMenu::~LPopupMenu() = default;

void LPopupMenu::ShowAtPointer()
{
    if (!GetParent()) {
        ReportAssertion("Controls/PopupMenu", 310);
        return;
    }
    mShownMenu = mMenu;
    mOpen = true;
    SetVisible(true);
}

} // namespace NX
