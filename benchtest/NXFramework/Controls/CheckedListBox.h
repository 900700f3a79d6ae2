// LCheckedListBox: a list box whose items carry check marks or icons. Message thread.
#pragma once

#include "Controls/ListBox.h"
#include "Utilities/Graphics/Bitmap.h"
#include "Utilities/Storage/ConstRCPtrArray.h"

namespace NX {

class LCheckedListBox : public LListBox
{
public:
    LCheckedListBox(const RCPtr<LControl>& parent, const String& name) : LListBox(parent, name) {}
    ~LCheckedListBox() override = default;

protected:
    ConstRCPtrArray<LBitmap> mBitmaps;
    RCPtr<LNotificationHandler<LCheckedListBox>> mCheckedHandlers;
};

} // namespace NX
