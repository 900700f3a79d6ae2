#include "System/HotKeyManager.h"

#include "ControlBase/StringTable.h"
#include "Include/Assert.h"
#include "System/KeyUtils.h"

#include <string>
#include <vector>

namespace NX {

LGlobalHotKeyManager::LGlobalHotKeyManager(const RCPtr<LNotificationReceiver>& receiver)
    : mReceiver(receiver)
{}

LGlobalHotKeyManager::~LGlobalHotKeyManager() = default;

NXRESULT LGlobalHotKeyManager::LoadHotKeys(const RCPtr<LStringTable>& table, const String& prefix)
{
    if (!table)
        return NX_E_INVALIDARG;
    std::vector<LStringTable::Entry> entries;
    table->GetEntries(entries, prefix + String("."));
    for (const LStringTable::Entry& entry : entries) {
        const std::string key = entry.first.GetString();
        const String name(key.substr(key.rfind('.') + 1).c_str());
        const KeyCode code = KeyCodeFromString(entry.second);
        if (code.code < 0) {
            ReportAssertion("System/HotKeyManager", 165);
            continue;
        }
        if (AddHotKey(code, name) < 0)
            ReportAssertion("System/HotKeyManager", 167);
    }
    return NX_OK;
}

NXRESULT LGlobalHotKeyManager::AddHotKey(const KeyCode& key, const String& name)
{
    if (name.IsEmpty())
        return NX_E_INVALIDARG;
    const char* id = GetNotificationID(name.GetString());
    auto own = mBindings.find(id);
    if (own != mBindings.end() && own->second.Find(key) >= 0)
        return 1;
    if (!FindNameForKey(key).IsEmpty())
        return NX_E_INVALIDARG;
    Array<KeyCode>& keys = mBindings[id];
    keys.InsertAt(keys.GetCount(), key);
    return NX_OK;
}

NXRESULT LGlobalHotKeyManager::RemoveHotKey(const KeyCode& key)
{
    for (auto& binding : mBindings) {
        Array<KeyCode>& keys = binding.second;
        for (int i = keys.GetCount() - 1; i >= 0; --i) {
            if (*keys.GetPointerAt(i) == key) {
                keys.RemoveRange(i, 1);
                return NX_OK;
            }
        }
    }
    return 1;
}

NXRESULT LGlobalHotKeyManager::RemoveHotKeys(const String& name)
{
    if (name.IsEmpty())
        return NX_E_INVALIDARG;
    auto it = mBindings.find(GetNotificationID(name.GetString()));
    if (it == mBindings.end())
        return 1;
    mBindings.erase(it);
    return NX_OK;
}

bool LGlobalHotKeyManager::HasHotKey(const String& name) const
{
    if (name.IsEmpty())
        return false;
    return mBindings.find(GetNotificationID(name.GetString())) != mBindings.end();
}

Array<KeyCode> LGlobalHotKeyManager::GetHotKeys(const String& name) const
{
    if (name.IsEmpty())
        return Array<KeyCode>();
    auto it = mBindings.find(GetNotificationID(name.GetString()));
    return it == mBindings.end() ? Array<KeyCode>() : it->second;
}

String LGlobalHotKeyManager::FindNameForKey(const KeyCode& key) const
{
    for (const auto& binding : mBindings) {
        const Array<KeyCode>& keys = binding.second;
        for (int i = keys.GetCount() - 1; i >= 0; --i)
            if (*keys.GetPointerAt(i) == key)
                return GetNotificationName(binding.first);
    }
    return String();
}

NXRESULT LGlobalHotKeyManager::ProcessKey(const RCPtr<LKeyParam>& key)
{
    if (!key)
        return 1;
    const String name = FindNameForKey(key->GetKeyCode());
    if (name.IsEmpty())
        return 1;
    RCPtr<LKeyParam> payload(new LKeyParam(key->GetKeyCode(), 1));
    RCPtr<LNotification> notification =
        LNotification::Create(name.GetString(), RCPtr<LRefCountedObject>(payload));
    if (!mReceiver)
        ReportAssertion("_Build/../Notification/NotificationDistributor", 63);
    else if (!notification)
        ReportAssertion("_Build/../Notification/NotificationDistributor", 72);
    else
        mReceiver->HandleNotification(RCPtr<LNotificationDistributor>(), notification);
    return NX_OK;
}

} // namespace NX
