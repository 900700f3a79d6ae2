#include "didiro/SyncGroup.h"

namespace zul {

SyncGroup::SyncGroup() = default;

SyncGroup::~SyncGroup() = default;

void SyncGroup::requestPhaseReset(double beat)
{
    m_phaseResetBeat.store(beat);
    m_phaseResetPending.store(true);
}

bool SyncGroup::takePhaseReset(double& beat)
{
    if (!m_phaseResetPending.exchange(false))
        return false;
    beat = m_phaseResetBeat.load();
    return true;
}

} // namespace zul
