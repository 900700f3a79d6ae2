// LStringTable: a skin's table of texts by key (labels, tool tips, hot-key bindings, menus),
// kept in key order. Filled when the skin is read (or in code); read on the message thread.
#pragma once

#include "Include/NXResult.h"
#include "ObjectBase/RefCountedObject.h"
#include "Utilities/Storage/Pair.h"
#include "Utilities/Storage/StringT.h"

#include <map>
#include <string>
#include <vector>

namespace NX {

class LStringTable : public virtual LRefCountedObject
{
public:
    typedef Pair<String, String> Entry;

    LStringTable() = default;
    ~LStringTable() override = default;

    // 0 for a new entry, 1 when the text of an existing one was replaced, 0x80000003 (nothing
    // changed) for an empty key.
    NXRESULT SetString(const String& key, const String& value)
    {
        if (key.IsEmpty())
            return NX_E_INVALIDARG;
        auto inserted = mEntries.insert(std::make_pair(key.GetString(), value.GetString()));
        if (inserted.second)
            return NX_OK;
        inserted.first->second = value.GetString();
        return 1;
    }
    // Appends text to the entry of the key, making it (empty) first when absent.
    void AppendString(const std::string& key, const char* text, size_t length)
    {
        mEntries[key].append(text, length);
    }
    bool HasString(const std::string& key) const { return mEntries.count(key) != 0; }
    // A new table holding a copy of the entries.
    RCPtr<LStringTable> Clone() const
    {
        RCPtr<LStringTable> copy(new LStringTable);
        copy->mEntries = mEntries;
        return copy;
    }
    // Copies the text of the key and returns true; false when the key is absent.
    bool Lookup(const String& key, String& text) const
    {
        auto it = mEntries.find(key.GetString());
        if (it == mEntries.end())
            return false;
        text = it->second.c_str();
        return true;
    }
    // Every entry in key order (emptied first); with a prefix only the keys that begin with it.
    void GetEntries(std::vector<Entry>& out, const String& prefix = String()) const
    {
        out.clear();
        const std::string start = prefix.GetString();
        for (auto it = mEntries.lower_bound(start); it != mEntries.end(); ++it) {
            if (it->first.compare(0, start.size(), start) != 0)
                break;
            out.push_back(Entry(String(it->first.c_str()), String(it->second.c_str())));
        }
    }
    int GetCount() const { return static_cast<int>(mEntries.size()); }

private:
    // Ordered by byte comparison of the keys.
    std::map<std::string, std::string> mEntries;
};

} // namespace NX
