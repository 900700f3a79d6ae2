// LComboBox: a drop-down list of choices; nothing is selected at first. Message thread.
#pragma once

#include "Controls/DropDownControl.h"
#include "Controls/ListBox.h"

namespace NX {

class LComboBox : public LDropDownControl
{
public:
    LComboBox(const RCPtr<LControl>& parent, const String& name) : LDropDownControl(parent, name) {}
    ~LComboBox() override = default;
    int GetSelectedIndex() const { return mSelectedIndex; }

protected:
    RCPtr<LNotificationHandler<LComboBox>> mComboHandlers;
    RCPtr<LListBox> mList;
    int mSelectedIndex = -1;
    bool mEditable = false;
    bool mListOwned = false;
};

} // namespace NX
