#include "didiro/SyncGroup.h"

#include "didiro/Syncable.h"

namespace zul {

SyncGroup::SyncGroup() = default;

SyncGroup::~SyncGroup()
{
    for (refptr<Syncable>& participant : m_slots) {
        if (participant)
            participant->setSyncGroup(nullptr);
        participant.reset();
    }
}

void SyncGroup::setMaster(int slot, Syncable* syncable)
{
    if (slot < 0 || slot >= SlotCount)
        return;
    refptr<Syncable> previous;
    {
        std::lock_guard<std::mutex> lock(m_slotMutex);
        previous = m_slots[slot];
        m_slots[slot] = refptr<Syncable>(syncable);
        m_masterSlot = syncable ? slot : -1;
    }
    if (previous && previous.get() != syncable)
        previous->setSyncGroup(nullptr);
    if (syncable)
        syncable->setSyncGroup(this);
}

refptr<Syncable> SyncGroup::participant(int slot) const
{
    if (slot < 0 || slot >= SlotCount)
        return refptr<Syncable>();
    std::lock_guard<std::mutex> lock(m_slotMutex);
    return m_slots[slot];
}

refptr<Syncable> SyncGroup::master() const
{
    std::lock_guard<std::mutex> lock(m_slotMutex);
    return m_masterSlot >= 0 ? m_slots[m_masterSlot] : refptr<Syncable>();
}

int SyncGroup::masterSlot() const
{
    std::lock_guard<std::mutex> lock(m_slotMutex);
    return m_masterSlot;
}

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
