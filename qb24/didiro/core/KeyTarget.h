// KeyTarget: one receiver of the key that key sync hands from the key master deck (the didiro
// keeps two). It holds the last key information and flags a change when any of its fields
// differs from what it held; the user of the key takes the flag when it applies the key. Idle
// thread (set by the key sync control's idle step, read by the didiro's idle users).
#pragma once

#include "didiro/SyncInfo.h"
#include "statemap/base/refcounted.h"

class KeyTarget : public zul::refcounted
{
public:
    KeyTarget();
    ~KeyTarget() override;

    // Stores the key; true (and the change flag set) when it differs from the one held.
    bool setKeyInfo(const zul::SyncInfo::KeyInfo& info);
    const zul::SyncInfo::KeyInfo& keyInfo() const { return m_info; }
    bool keyChanged() const { return m_changed; }
    // Whether the key changed since the last call; clears the flag.
    bool takeKeyChange();

private:
    zul::SyncInfo::KeyInfo m_info;
    bool m_changed = false;
};
