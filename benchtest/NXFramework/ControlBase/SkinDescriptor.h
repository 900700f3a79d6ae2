// LSkinDescriptor: one loaded skin: its control descriptors by name, its string tables (by key,
// and per control name), and the font it imposes (a name when not empty, a size of at least 1,
// style flags other than -1). Message thread.
#pragma once

#include "ControlBase/ControlDescriptor.h"
#include "ControlBase/StringTable.h"

#include <map>
#include <string>

namespace NX {

class LSkinDescriptor : public virtual LRefCountedObject
{
public:
    explicit LSkinDescriptor(const String& name = String()) : skinName(name) {}
    ~LSkinDescriptor() override = default;

    void AddControlDescriptor(const RCPtr<LControlDescriptor>& descriptor)
    {
        mDescriptors[descriptor->controlName.GetString()] = descriptor;
    }
    RCPtr<LControlDescriptor> FindControlDescriptor(const String& name) const
    {
        auto it = mDescriptors.find(name.GetString());
        return it == mDescriptors.end() ? RCPtr<LControlDescriptor>() : it->second;
    }
    void SetStringTable(const String& key, const RCPtr<LStringTable>& table)
    {
        mTables[key.GetString()] = table;
    }
    RCPtr<LStringTable> GetStringTable(const String& key) const
    {
        auto it = mTables.find(key.GetString());
        return it == mTables.end() ? RCPtr<LStringTable>() : it->second;
    }

    String skinName;
    String fontName;
    float fontSize = 0.0f;
    int fontStyle = -1;

private:
    std::map<std::string, RCPtr<LControlDescriptor>> mDescriptors;
    std::map<std::string, RCPtr<LStringTable>> mTables;
};

} // namespace NX
