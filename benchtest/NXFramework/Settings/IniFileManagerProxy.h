// CIniFileManagerProxy: the settings files behind LIniFileManager. It keeps the open files (one
// property-list tree each, in the order opened), looks keys up below each file's section and
// writes a file back only when something in it changed; a save that fails keeps the changes for
// the next try. Message thread only; no locking.
#pragma once

#include "Settings/IIniFileManager.h"
#include "Utilities/Storage/NXArray.h"

namespace NX {

class XNode;

class CIniFileManagerProxy : public IIniFileManager
{
public:
    struct MemberData
    {
        struct IniFileInfo
        {
            String path;
            // The section with "." replaced by "_", then one ".".
            String prefix;
            XNode* root = nullptr;
            bool changed = false;
        };
        CIniFileManagerProxy* owner = nullptr;
        Array<IniFileInfo*> files;
    };

    CIniFileManagerProxy();
    CIniFileManagerProxy(const CIniFileManagerProxy&) = delete;
    CIniFileManagerProxy& operator=(const CIniFileManagerProxy&) = delete;
    virtual ~CIniFileManagerProxy();

    int32_t Initialize(const String& applicationName) override;
    int32_t CloseAll() override;
    int32_t Open(const String& path, const String& section, const String& applicationName,
                 Handle& handle) override;
    int32_t Save(Handle handle) override;
    int32_t KeyExists(Handle handle, const String& key) override;
    int32_t Close(Handle handle, bool save) override;
    int32_t GetInt(Handle handle, const String& key, int32_t defaultValue, int32_t& value) override;
    int32_t SetInt(Handle handle, const String& key, int32_t value) override;
    int32_t GetString(Handle handle, const String& key, const String& defaultValue,
                      String& value) override;
    int32_t SetString(Handle handle, const String& key, const String& value) override;
    int32_t GetCount(Handle handle, const String& key, int32_t& count) override;
    int32_t GetKeyName(Handle handle, const String& key, int32_t index, String& name) override;
    int32_t GetArrayCount(Handle handle, const String& key, int32_t& count) override;
    int32_t SetArrayCount(Handle handle, const String& key, int32_t count) override;
    int32_t GetArrayString(Handle handle, const String& key, int32_t index, String& value) override;
    int32_t SetArrayString(Handle handle, const String& key, int32_t index,
                           const String& value) override;
    int32_t RemoveArrayItem(Handle handle, const String& key, int32_t index) override;

    // The text of the document that stands in for a missing or unreadable file.
    static String DefaultDocument(const String& applicationName);

private:
    MemberData::IniFileInfo* Lookup(Handle handle) const;
    // The node at the file's prefix + key; created on the way with create.
    static XNode* FindKey(MemberData::IniFileInfo& info, const String& key, bool create);
    // Makes the key (-1 when it cannot be made, -3 for an unknown handle), applies change to its
    // node and, when that gives 0, marks the file changed.
    template <class Change>
    int32_t ChangeKey(Handle handle, const String& key, Change&& change);
    // The children of the key's container (arrays only with arrayOnly): 0, -1 or -3.
    int32_t CountChildren(Handle handle, const String& key, bool arrayOnly, int32_t& count);
    // The entry at index of the key's container (arrays only with arrayOnly): 0, -1 or -3.
    int32_t FindEntry(Handle handle, const String& key, int32_t index, bool arrayOnly,
                      XNode*& entry);

    MemberData* mData;
};

} // namespace NX
