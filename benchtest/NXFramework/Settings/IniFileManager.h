// LIniFileManager: the reference-counted settings service the application object creates and
// hands out as IIniFileManager; every operation is its proxy's. Message thread only.
#pragma once

#include "ObjectBase/RefCountedObject.h"
#include "Settings/IIniFileManager.h"

#include <memory>

namespace NX {

class CIniFileManagerProxy;

class LIniFileManager : public IIniFileManager, public virtual LRefCountedObject
{
public:
    LIniFileManager();
    ~LIniFileManager() override;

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

private:
    std::unique_ptr<CIniFileManagerProxy> mProxy;
};

} // namespace NX
