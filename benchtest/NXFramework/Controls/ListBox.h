// LListBox: a scrolling list of items made from an item descriptor, with single or multiple
// selection. The control library fills in its behaviour; here its state starts as the framework
// defines it (no selection, line height 14). Message thread.
#pragma once

#include "Controls/ScrollView.h"

#include <vector>

namespace NX {

class LListBox : public LScrollView
{
public:
    LListBox(const RCPtr<LControl>& parent, const String& name) : LScrollView(parent, name) {}
    ~LListBox() override = default;

    int GetAnchorIndex() const { return mAnchorIndex; }
    int GetCaretIndex() const { return mCaretIndex; }
    bool IsMultipleSelection() const { return mMultipleSelection; }
    int GetLineHeight() const { return mLineHeight; }

protected:
    RCPtr<LNotificationHandler<LListBox>> mListBoxHandlers;
    RCPtr<LControlDescriptor> mItemDescriptor;
    int mAnchorIndex = -1;
    int mCaretIndex = -1;
    bool mMultipleSelection = false;
    int mLineHeight = 14;
    RCPtrArray<LControl, 1, 0> mItems;
    std::vector<uint32_t> mSelection;
    Array<int> mRows;
    int mMode = 1;
};

} // namespace NX
