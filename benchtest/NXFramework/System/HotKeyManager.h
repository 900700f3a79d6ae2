// LGlobalHotKeyManager: binds key codes to notification names. A bound key handed to ProcessKey
// is turned into a notification of its name (with an LKeyParam of the key as payload) and given
// to the manager's receiver, a posting receiver of a queue, so it arrives at the next idle turn.
// The application and every root window own one; controls keep one for their local hot keys.
// Message thread.
#pragma once

#include "ControlBase/KeyParam.h"
#include "Notification/NotificationDistributor.h"
#include "Notification/NotificationReceiver.h"
#include "System/KeyCode.h"
#include "Utilities/Storage/NXArray.h"

#include <functional>
#include <map>

namespace NX {

class LStringTable;

class LGlobalHotKeyManager : public virtual LRefCountedObject
{
public:
    explicit LGlobalHotKeyManager(const RCPtr<LNotificationReceiver>& receiver);
    ~LGlobalHotKeyManager() override;

    // Binds the entries of the table whose keys begin with prefix + "." (the name is the part of
    // the key after its last "."); 0x80000003 without a table, else 0.
    NXRESULT LoadHotKeys(const RCPtr<LStringTable>& table, const String& prefix);
    // 1 when the key is already in the name's list; 0x80000003 for an empty name or a key bound
    // to another name; else appended, 0.
    NXRESULT AddHotKey(const KeyCode& key, const String& name);
    // 0 when a binding of the key was removed, 1 when none matched.
    NXRESULT RemoveHotKey(const KeyCode& key);
    // 0x80000003 for an empty name, 1 when the name has no entry, else 0.
    NXRESULT RemoveHotKeys(const String& name);
    void RemoveAllHotKeys() { mBindings.clear(); }
    bool HasHotKey(const String& name) const;
    Array<KeyCode> GetHotKeys(const String& name) const;
    // The name of the first binding that matches; empty when none.
    String FindNameForKey(const KeyCode& key) const;
    // 1 when the key is not bound; else the notification is handed to the receiver, 0.
    NXRESULT ProcessKey(const RCPtr<LKeyParam>& key);
    const RCPtr<LNotificationReceiver>& GetReceiver() const { return mReceiver; }
    bool IsEmpty() const { return mBindings.empty(); }

private:
    // Ordered by the interned name's address.
    std::map<const char*, Array<KeyCode>, std::less<const char*>> mBindings;
    RCPtr<LNotificationReceiver> mReceiver;
};

} // namespace NX
