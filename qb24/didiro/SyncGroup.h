// zul::SyncGroup: one tempo clock with its master and members. This is the part of the group
// that its participants reach: the pending phase reset that a participant requests (from the
// audio or the idle thread, without a lock) and that the per-block sync step carries out on the
// audio thread, and the slots of its participants with the choice of the master (idle thread,
// under the group's mutex). The group's sync step itself comes with the tempo sync.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

#include <atomic>
#include <mutex>

namespace zul {

class Syncable;

class SyncGroup : public refcounted
{
public:
    static constexpr int SlotCount = 8;

    SyncGroup();
    ~SyncGroup() override;

    // Asks for a phase reset of the group's master to the beat at the next sync step.
    void requestPhaseReset(double beat);
    bool isPhaseResetPending() const { return m_phaseResetPending.load(); }
    double phaseResetBeat() const { return m_phaseResetBeat.load(); }
    // Takes a pending request (clearing it); false when none is pending.
    bool takePhaseReset(double& beat);

    // Puts the syncable into the slot (holding it; null empties the slot), tells it its group and
    // makes that slot the master. A slot outside 0..SlotCount-1 changes nothing. Idle thread.
    void setMaster(int slot, Syncable* syncable);
    // The participant of a slot and the master, or null.
    refptr<Syncable> participant(int slot) const;
    refptr<Syncable> master() const;
    int masterSlot() const;

private:
    mutable std::mutex m_slotMutex;
    refptr<Syncable> m_slots[SlotCount];
    int m_masterSlot = -1;
    std::atomic<bool> m_phaseResetPending{false};
    std::atomic<double> m_phaseResetBeat{0.0};
};

} // namespace zul
