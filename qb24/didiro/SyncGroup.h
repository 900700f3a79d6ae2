// zul::SyncGroup: one tempo clock with its master and members. This is the part of the group
// that its participants reach: the pending phase reset that a participant requests (from the
// audio or the idle thread, without a lock) and that the per-block sync step carries out on the
// audio thread.
#pragma once

#include "statemap/base/refcounted.h"

#include <atomic>

namespace zul {

class SyncGroup : public refcounted
{
public:
    SyncGroup();
    ~SyncGroup() override;

    // Asks for a phase reset of the group's master to the beat at the next sync step.
    void requestPhaseReset(double beat);
    bool isPhaseResetPending() const { return m_phaseResetPending.load(); }
    double phaseResetBeat() const { return m_phaseResetBeat.load(); }
    // Takes a pending request (clearing it); false when none is pending.
    bool takePhaseReset(double& beat);

private:
    std::atomic<bool> m_phaseResetPending{false};
    std::atomic<double> m_phaseResetBeat{0.0};
};

} // namespace zul
