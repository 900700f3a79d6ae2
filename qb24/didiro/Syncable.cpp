#include "didiro/Syncable.h"

#include "didiro/SyncGroup.h"
#include "didiro/SyncInfo.h"

namespace zul {

Syncable::Syncable() = default;

Syncable::~Syncable() = default;

void Syncable::setSyncGroup(SyncGroup* group)
{
    m_group = group;
}

void Syncable::setPhaseStopped(bool stopped)
{
    m_phaseStopped.store(stopped);
}

void Syncable::setSyncMode(Mode mode)
{
    m_syncMode.store(mode);
}

Syncable::Mode Syncable::syncMode() const
{
    return m_syncMode.load();
}

void Syncable::postSync(const refptr<SyncInfo>&, bool, uint32_t) {}

void Syncable::requestPhaseReset(double beat)
{
    if (refptr<SyncGroup> group = syncGroup())
        group->requestPhaseReset(beat);
}

refptr<SyncGroup> Syncable::syncGroup() const
{
    return m_group.lock();
}

} // namespace zul
