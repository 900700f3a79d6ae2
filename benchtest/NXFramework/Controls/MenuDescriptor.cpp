#include "Controls/MenuDescriptor.h"

#include "Include/Assert.h"

namespace NX {

LMenuItemDescriptor::~LMenuItemDescriptor() = default;

RCPtr<LMenuDescriptor>
LMenuDescriptor::CreateFromPairs(const std::vector<LStringTable::Entry>& pairs)
{
    RCPtr<LMenuDescriptor> menu(new LMenuDescriptor);
    for (const LStringTable::Entry& pair : pairs)
        menu->AddItem(RCPtr<LMenuItemDescriptor>(new LMenuItemDescriptor(pair.first, pair.second)));
    return menu;
}

RCPtr<LMenuItemDescriptor> LMenuDescriptor::GetItem(int index) const
{
    if (index < 0 || index >= mItems.GetCount()) {
        ReportAssertion("Controls/MenuDescriptor", 139);
        return RCPtr<LMenuItemDescriptor>();
    }
    return mItems[index];
}

} // namespace NX
