#include "didiro/core/KeyTarget.h"

KeyTarget::KeyTarget() = default;

KeyTarget::~KeyTarget() = default;

bool KeyTarget::setKeyInfo(const zul::SyncInfo::KeyInfo& info)
{
    if (info == m_info)
        return false;
    m_info = info;
    m_changed = true;
    return true;
}

bool KeyTarget::takeKeyChange()
{
    const bool changed = m_changed;
    m_changed = false;
    return changed;
}
