// LMenuDescriptor: the items of a menu in order, each with its text, the notification it posts
// and optional sub-items; built from (key, value) pairs of a string table (the key is the item's
// text, the value its notification name). Message thread.
#pragma once

#include "ControlBase/StringTable.h"
#include "ObjectBase/TaggableObject.h"
#include "Utilities/Storage/RCPtrArray.h"

#include <vector>

namespace NX {

class LMenuDescriptor;

class LMenuItemDescriptor : public virtual LRefCountedObject
{
public:
    LMenuItemDescriptor(const String& itemText, const String& name)
        : text(itemText), notificationName(name)
    {}
    ~LMenuItemDescriptor() override;

    String text;
    String notificationName;
    RCPtr<LMenuDescriptor> subItems;
};

class LMenuDescriptor : public LTaggableObject
{
public:
    LMenuDescriptor() = default;
    ~LMenuDescriptor() override = default;

    static RCPtr<LMenuDescriptor> CreateFromPairs(const std::vector<LStringTable::Entry>& pairs);
    int GetItemCount() const { return mItems.GetCount(); }
    // A failed check for an index beyond the items.
    RCPtr<LMenuItemDescriptor> GetItem(int index) const;
    void AddItem(const RCPtr<LMenuItemDescriptor>& item) { mItems.Add(item); }

private:
    RCPtrArray<LMenuItemDescriptor, 1, 0> mItems;
};

} // namespace NX
