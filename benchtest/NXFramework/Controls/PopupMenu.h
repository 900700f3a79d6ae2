// LPopupMenu: a menu shown over the control that opened it, filled from a menu descriptor; its
// items post their notifications. Message thread.
#pragma once

#include "Controls/CheckedListBox.h"
#include "Controls/MenuDescriptor.h"

namespace NX {

class LPopupMenu : public LCheckedListBox
{
public:
    LPopupMenu(const RCPtr<LControl>& parent, const String& name) : LCheckedListBox(parent, name)
    {
        SetStopNotFocusableInheritance(true);
    }
    ~LPopupMenu() override;

    void Fill(const RCPtr<LMenuDescriptor>& menu) { mMenu = menu; }
    const RCPtr<LMenuDescriptor>& GetMenu() const { return mMenu; }
    // Shows the menu at the pointer (a failed check without a parent).
    void ShowAtPointer();

protected:
    RCPtr<LNotificationHandler<LPopupMenu>> mPopupHandlers;
    RCPtr<LMenuDescriptor> mMenu;
    RCPtr<LMenuDescriptor> mShownMenu;
    RCPtr<LPopupMenu> mSubMenu;
    RCPtr<LNotificationReceiver> mReceiver;
    RCPtr<LMenuItemUpdater> mUpdater;
    bool mOpen = false;
    bool mTracking = false;
    bool mKeyboard = false;
    bool mCloseOnSelect = true;
    int mSeparatorHeight = 0;
    int mSeparatorCount = 0;
};

} // namespace NX
