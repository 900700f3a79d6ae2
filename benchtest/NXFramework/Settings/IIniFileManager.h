// IIniFileManager: the settings service's interface. Settings files end in ".ini" and hold one
// property-list document each; values are addressed by key paths inside a per-file section.
// Results: 0 success, -1 failure, -3 unknown handle, 1 (Open only) already open. Used from the
// message thread.
#pragma once

#include "Utilities/Storage/StringT.h"

#include <cstdint>

namespace NX {

class IIniFileManager
{
public:
    // A file opened with Open; valid until Close or CloseAll.
    using Handle = void*;

    virtual int32_t Initialize(const String& applicationName) = 0;
    // Saves every open file (the last opened first), then forgets and releases all.
    virtual int32_t CloseAll() = 0;
    virtual int32_t Open(const String& path, const String& section, const String& applicationName,
                         Handle& handle) = 0;
    virtual int32_t Save(Handle handle) = 0;
    virtual int32_t KeyExists(Handle handle, const String& key) = 0;
    virtual int32_t Close(Handle handle, bool save) = 0;
    virtual int32_t GetInt(Handle handle, const String& key, int32_t defaultValue,
                           int32_t& value) = 0;
    virtual int32_t SetInt(Handle handle, const String& key, int32_t value) = 0;
    virtual int32_t GetString(Handle handle, const String& key, const String& defaultValue,
                              String& value) = 0;
    virtual int32_t SetString(Handle handle, const String& key, const String& value) = 0;
    virtual int32_t GetCount(Handle handle, const String& key, int32_t& count) = 0;
    virtual int32_t GetKeyName(Handle handle, const String& key, int32_t index, String& name) = 0;
    virtual int32_t GetArrayCount(Handle handle, const String& key, int32_t& count) = 0;
    virtual int32_t SetArrayCount(Handle handle, const String& key, int32_t count) = 0;
    virtual int32_t GetArrayString(Handle handle, const String& key, int32_t index,
                                   String& value) = 0;
    virtual int32_t SetArrayString(Handle handle, const String& key, int32_t index,
                                   const String& value) = 0;
    virtual int32_t RemoveArrayItem(Handle handle, const String& key, int32_t index) = 0;

protected:
    virtual ~IIniFileManager() = default;
};

} // namespace NX
