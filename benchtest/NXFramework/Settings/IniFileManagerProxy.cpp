#include "Settings/IniFileManagerProxy.h"

#include "Settings/XNode.h"

#include <cmath>
#include <string>

namespace NX {

CIniFileManagerProxy::CIniFileManagerProxy() : mData(new MemberData)
{
    mData->owner = this;
}

CIniFileManagerProxy::~CIniFileManagerProxy()
{
    for (int i = 0; i < mData->files.GetCount(); ++i) {
        MemberData::IniFileInfo* info = *mData->files.GetPointerAt(i);
        delete info->root;
        delete info;
    }
    delete mData;
}

String CIniFileManagerProxy::DefaultDocument(const String& applicationName)
{
    // The name is text inside an element: escaped, so a name with "<" or "&" still reads back.
    const std::string escaped =
        XNode::EscapeText(applicationName.GetString(), applicationName.GetLength());
    return String("<dict><key>Application</key><string>") + String(escaped.c_str()) +
           String("</string></dict>");
}

CIniFileManagerProxy::MemberData::IniFileInfo* CIniFileManagerProxy::Lookup(Handle handle) const
{
    if (!handle)
        return nullptr;
    auto* info = static_cast<MemberData::IniFileInfo*>(handle);
    return mData->files.Find(info) >= 0 ? info : nullptr;
}

XNode* CIniFileManagerProxy::FindKey(MemberData::IniFileInfo& info, const String& key, bool create)
{
    const std::string path = std::string(info.prefix.GetString()) + key.GetString();
    return info.root->Find(path.c_str(), create ? XNode::kCreate : 0);
}

template <class Change>
int32_t CIniFileManagerProxy::ChangeKey(Handle handle, const String& key, Change&& change)
{
    MemberData::IniFileInfo* info = Lookup(handle);
    if (!info)
        return -3;
    XNode* node = FindKey(*info, key, true);
    if (!node)
        return -1;
    const int32_t result = change(*node);
    if (result == 0)
        info->changed = true;
    return result;
}

int32_t CIniFileManagerProxy::Initialize(const String&)
{
    return 0;
}

int32_t CIniFileManagerProxy::CloseAll()
{
    for (int i = mData->files.GetCount() - 1; i >= 0; --i)
        Save(*mData->files.GetPointerAt(i));
    while (mData->files.GetCount() > 0)
        Close(*mData->files.GetPointerAt(mData->files.GetCount() - 1), false);
    return 0;
}

int32_t CIniFileManagerProxy::Open(const String& path, const String& section,
                                   const String& applicationName, Handle& handle)
{
    handle = nullptr;
    for (int i = mData->files.GetCount() - 1; i >= 0; --i) {
        MemberData::IniFileInfo* open = *mData->files.GetPointerAt(i);
        if (open->path == path) {
            handle = open;
            return 1;
        }
    }
    auto* info = new MemberData::IniFileInfo;
    info->path = path;
    String prefix(section);
    prefix.ReplaceChars(".", '_');
    prefix += String(".");
    info->prefix = prefix;
    info->root = XNode::ReadFile(path.GetString());
    if (!info->root)
        info->root = XNode::Read(DefaultDocument(applicationName).GetString(), 0, "settings");
    if (!info->root) {
        delete info;
        return -1;
    }
    mData->files.InsertAt(mData->files.GetCount(), info);
    handle = info;
    return 0;
}

int32_t CIniFileManagerProxy::Save(Handle handle)
{
    MemberData::IniFileInfo* info = Lookup(handle);
    if (!info)
        return -3;
    if (!info->changed)
        return 0;
    if (XNode::WriteFile(info->root, info->path.GetString(), XNode::kDocument) != 0)
        return -1;
    info->changed = false;
    return 0;
}

int32_t CIniFileManagerProxy::KeyExists(Handle handle, const String& key)
{
    MemberData::IniFileInfo* info = Lookup(handle);
    return info && FindKey(*info, key, false) ? 1 : 0;
}

int32_t CIniFileManagerProxy::Close(Handle handle, bool save)
{
    MemberData::IniFileInfo* info = Lookup(handle);
    if (!info)
        return -3;
    const int32_t result = save ? Save(info) : 0;
    mData->files.RemoveRange(mData->files.Find(info), 1);
    delete info->root;
    delete info;
    return result;
}

int32_t CIniFileManagerProxy::GetInt(Handle handle, const String& key, int32_t defaultValue,
                                     int32_t& value)
{
    value = defaultValue;
    MemberData::IniFileInfo* info = Lookup(handle);
    if (!info)
        return -3;
    const XNode* node = FindKey(*info, key, false);
    if (!node)
        return 0;
    switch (node->GetType()) {
    case XNode::TypeInteger: value = node->GetInteger(); break;
    case XNode::TypeReal: {
        // Toward zero, held to the range of the result.
        const double real = std::trunc(static_cast<double>(node->GetReal()));
        value = std::isnan(real)        ? 0
                : real >= 2147483647.0  ? INT32_MAX
                : real <= -2147483648.0 ? INT32_MIN
                                        : static_cast<int32_t>(real);
        break;
    }
    case XNode::TypeBoolean: value = node->GetBool() ? 1 : 0; break;
    default: value = 0;
    }
    return 0;
}

int32_t CIniFileManagerProxy::SetInt(Handle handle, const String& key, int32_t value)
{
    return ChangeKey(handle, key, [&](XNode& node) {
        node.SetInteger(value);
        return 0;
    });
}

int32_t CIniFileManagerProxy::GetString(Handle handle, const String& key,
                                        const String& defaultValue, String& value)
{
    value = defaultValue;
    MemberData::IniFileInfo* info = Lookup(handle);
    if (!info)
        return -3;
    const XNode* node = FindKey(*info, key, false);
    if (node)
        value.Assign(node->Text(), static_cast<int>(node->TextLength()));
    return 0;
}

int32_t CIniFileManagerProxy::SetString(Handle handle, const String& key, const String& value)
{
    return ChangeKey(handle, key, [&](XNode& node) {
        node.SetString(value.GetString());
        return 0;
    });
}

int32_t CIniFileManagerProxy::CountChildren(Handle handle, const String& key, bool arrayOnly,
                                            int32_t& count)
{
    count = 0;
    MemberData::IniFileInfo* info = Lookup(handle);
    if (!info)
        return -3;
    const XNode* node = FindKey(*info, key, false);
    if (!node || (arrayOnly && node->GetType() != XNode::TypeArray))
        return -1;
    count = node->Count();
    return 0;
}

int32_t CIniFileManagerProxy::FindEntry(Handle handle, const String& key, int32_t index,
                                        bool arrayOnly, XNode*& entry)
{
    entry = nullptr;
    MemberData::IniFileInfo* info = Lookup(handle);
    if (!info)
        return -3;
    XNode* node = FindKey(*info, key, false);
    const bool fits =
        node && (arrayOnly ? node->GetType() == XNode::TypeArray : node->IsContainer());
    entry = fits ? node->At(index) : nullptr;
    return entry ? 0 : -1;
}

int32_t CIniFileManagerProxy::GetCount(Handle handle, const String& key, int32_t& count)
{
    return CountChildren(handle, key, false, count);
}

int32_t CIniFileManagerProxy::GetKeyName(Handle handle, const String& key, int32_t index,
                                         String& name)
{
    name.Empty();
    XNode* child = nullptr;
    const int32_t result = FindEntry(handle, key, index, false, child);
    if (result == 0 && child->GetKey())
        name = child->GetKey();
    return result;
}

int32_t CIniFileManagerProxy::GetArrayCount(Handle handle, const String& key, int32_t& count)
{
    return CountChildren(handle, key, true, count);
}

int32_t CIniFileManagerProxy::SetArrayCount(Handle handle, const String& key, int32_t count)
{
    if (count < 0)
        return Lookup(handle) ? -1 : -3;
    return ChangeKey(handle, key, [&](XNode& node) {
        node.SetType(XNode::TypeArray);
        node.SetCount(count);
        for (int i = 0; i < count; ++i)
            if (!node.At(i))
                node.SetAt(i, XNode::NewString(""));
        return 0;
    });
}

int32_t CIniFileManagerProxy::GetArrayString(Handle handle, const String& key, int32_t index,
                                             String& value)
{
    value.Empty();
    XNode* entry = nullptr;
    const int32_t result = FindEntry(handle, key, index, true, entry);
    if (result == 0)
        value.Assign(entry->Text(), static_cast<int>(entry->TextLength()));
    return result;
}

int32_t CIniFileManagerProxy::SetArrayString(Handle handle, const String& key, int32_t index,
                                             const String& value)
{
    if (index < 0)
        return Lookup(handle) ? -1 : -3;
    return ChangeKey(handle, key, [&](XNode& node) {
        node.SetType(XNode::TypeArray);
        if (index >= node.Count() && SetArrayCount(handle, key, index + 1) != 0)
            return -1;
        XNode* entry = node.At(index);
        if (!entry)
            return -1;
        entry->SetString(value.GetString());
        return 0;
    });
}

int32_t CIniFileManagerProxy::RemoveArrayItem(Handle handle, const String& key, int32_t index)
{
    XNode* entry = nullptr;
    const int32_t result = FindEntry(handle, key, index, true, entry);
    if (result != 0)
        return result;
    MemberData::IniFileInfo* info = Lookup(handle);
    FindKey(*info, key, false)->Remove(entry);
    info->changed = true;
    return 0;
}

} // namespace NX
