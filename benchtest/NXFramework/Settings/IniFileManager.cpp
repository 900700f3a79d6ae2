#include "Settings/IniFileManager.h"

#include "Settings/IniFileManagerProxy.h"

namespace NX {

LIniFileManager::LIniFileManager() : mProxy(new CIniFileManagerProxy) {}

LIniFileManager::~LIniFileManager() = default;

int32_t LIniFileManager::Initialize(const String& applicationName)
{
    return mProxy->Initialize(applicationName);
}

int32_t LIniFileManager::CloseAll()
{
    return mProxy->CloseAll();
}

int32_t LIniFileManager::Open(const String& path, const String& section,
                              const String& applicationName, Handle& handle)
{
    return mProxy->Open(path, section, applicationName, handle);
}

int32_t LIniFileManager::Save(Handle handle)
{
    return mProxy->Save(handle);
}

int32_t LIniFileManager::KeyExists(Handle handle, const String& key)
{
    return mProxy->KeyExists(handle, key);
}

int32_t LIniFileManager::Close(Handle handle, bool save)
{
    return mProxy->Close(handle, save);
}

int32_t LIniFileManager::GetInt(Handle handle, const String& key, int32_t defaultValue,
                                int32_t& value)
{
    return mProxy->GetInt(handle, key, defaultValue, value);
}

int32_t LIniFileManager::SetInt(Handle handle, const String& key, int32_t value)
{
    return mProxy->SetInt(handle, key, value);
}

int32_t LIniFileManager::GetString(Handle handle, const String& key, const String& defaultValue,
                                   String& value)
{
    return mProxy->GetString(handle, key, String(defaultValue), value);
}

int32_t LIniFileManager::SetString(Handle handle, const String& key, const String& value)
{
    return mProxy->SetString(handle, key, String(value));
}

int32_t LIniFileManager::GetCount(Handle handle, const String& key, int32_t& count)
{
    return mProxy->GetCount(handle, key, count);
}

int32_t LIniFileManager::GetKeyName(Handle handle, const String& key, int32_t index, String& name)
{
    return mProxy->GetKeyName(handle, key, index, name);
}

int32_t LIniFileManager::GetArrayCount(Handle handle, const String& key, int32_t& count)
{
    return mProxy->GetArrayCount(handle, key, count);
}

int32_t LIniFileManager::SetArrayCount(Handle handle, const String& key, int32_t count)
{
    return mProxy->SetArrayCount(handle, key, count);
}

int32_t LIniFileManager::GetArrayString(Handle handle, const String& key, int32_t index,
                                        String& value)
{
    return mProxy->GetArrayString(handle, key, index, value);
}

int32_t LIniFileManager::SetArrayString(Handle handle, const String& key, int32_t index,
                                        const String& value)
{
    return mProxy->SetArrayString(handle, key, index, String(value));
}

int32_t LIniFileManager::RemoveArrayItem(Handle handle, const String& key, int32_t index)
{
    return mProxy->RemoveArrayItem(handle, key, index);
}

} // namespace NX
