#include "ControlBase/ControlDescriptor.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace NX {

LControlDescriptor::LControlDescriptor(const String& cls, const String& name)
    : className(cls), controlName(name), layout(new LLayoutDescriptor)
{}

bool LControlDescriptor::LayoutLessFunctor::operator()(const RCPtr<LControlDescriptor>& a,
                                                       const RCPtr<LControlDescriptor>& b) const
{
    const int orderA = a && a->layout ? a->layout->LayoutOrder : 0;
    const int orderB = b && b->layout ? b->layout->LayoutOrder : 0;
    if (orderA != orderB)
        return orderA < orderB;
    return &a < &b;
}

RCPtr<LControlDescriptor> LControlDescriptor::Duplicate(const RCPtr<LControlDescriptor>& source,
                                                       const String& newName)
{
    if (!source)
        return RCPtr<LControlDescriptor>();
    RCPtr<LControlDescriptor> copy(new LControlDescriptor(
        source->className, newName.IsEmpty() ? source->controlName : newName));
    copy->createFunction = source->createFunction;
    copy->children = source->children;
    copy->lookSet = source->lookSet;
    copy->layout = source->layout;
    copy->createParams = source->createParams;
    copy->lookList = source->lookList;
    copy->hasSkin = source->hasSkin;
    return copy;
}

void LControlDescriptor::SortChildren()
{
    if (children.GetCount() < 2)
        return;
    std::vector<RCPtr<LControlDescriptor>> sorted;
    for (int i = 0; i < children.GetCount(); ++i)
        sorted.push_back(children[i]);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const RCPtr<LControlDescriptor>& a, const RCPtr<LControlDescriptor>& b) {
                         const int orderA = a && a->layout ? a->layout->LayoutOrder : 0;
                         const int orderB = b && b->layout ? b->layout->LayoutOrder : 0;
                         return orderA < orderB;
                     });
    for (size_t i = 0; i < sorted.size(); ++i)
        *children.GetPointerAt(static_cast<int>(i)) = sorted[i];
}

String LControlDescriptor::GetCreateParam(const char* key) const
{
    auto it = createParams.find(key);
    return it == createParams.end() ? String() : String(it->second.c_str());
}

RCPtr<LControlDescriptor> LControlDescriptor::FindChildDescriptor(const String& name) const
{
    for (int i = 0; i < children.GetCount(); ++i)
        if (children[i] && children[i]->controlName == name)
            return children[i];
    return RCPtr<LControlDescriptor>();
}

bool IsCreateParamTrue(const String& value)
{
    std::string text = value.GetString();
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return false;
    text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text == "true";
}

} // namespace NX
