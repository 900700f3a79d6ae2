// GlobalSyncable: the unit's global master clock, a sync participant that always lives in the
// global sync group (group 0) and leads it whenever no deck does. As master it advances its own
// beat by its tempo every block and, while network sync follows a master on another unit, takes
// that unit's tempo and moves its beat by the network's phase correction. As a member it copies
// the group's clock. A phase reset is applied at most once per block and its jump (folded into
// [-2, 2] beats) is told to network sync. Audio thread for the Syncable operations; the tempo and
// the beat are also set on the idle thread by the global sync control (plain doubles, no lock, as
// for every clock).
#pragma once

#include "didiro/SyncInfo.h"
#include "didiro/Syncable.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"

#include <atomic>

class NetworkSyncControlBase;

class GlobalSyncable : public zul::Syncable, public zul::refcounted
{
public:
    GlobalSyncable();
    ~GlobalSyncable() override;

    // ---- zul::Syncable (audio thread)
    double tempo() const override { return m_clock->tempo; }
    void sync(const zul::refptr<zul::SyncInfo>& info, bool isMaster, uint32_t numSamples) override;
    void provideSyncInfo(const zul::refptr<zul::SyncInfo>& info) override;
    void resetPhaseTo(double beat) override;

    // The clock itself (its tempo is written on the idle thread by the global sync control).
    const zul::refptr<zul::SyncInfo>& clock() const { return m_clock; }
    void setTempo(double tempo) { m_clock->tempo = tempo; }
    // The stream's rate, written by the didiro before every per-block step.
    void setSampleRate(double sampleRate) { m_sampleRate.store(sampleRate); }
    double sampleRate() const { return m_sampleRate.load(); }
    double blockLength() const { return m_blockLength.load(); }
    bool isPhaseResetPending() const { return m_phaseResetPending.load(); }

    // The network sync control (idle thread; held).
    void setNetworkSyncControl(NetworkSyncControlBase* control);
    zul::refptr<NetworkSyncControlBase> networkSyncControl() const;
    // Another unit leads the tempo (network sync follows its master).
    bool isRemoteSourcePlaying() const;

    // The jump of a phase reset from bar phase `from` to beat `to`: fmod(to - from, 4) folded into
    // [-2, 2].
    static double phaseJump(double from, double to);

private:
    void applyPendingPhaseReset(zul::SyncInfo* groupInfo);

    zul::refptr<zul::SyncInfo> m_clock;
    std::atomic<double> m_sampleRate{0.0};
    std::atomic<double> m_blockLength{0.0};
    std::atomic<bool> m_phaseResetPending{false};
    std::atomic<double> m_phaseResetBeat{0.0};
    // Swapped on the idle thread while no block reads it: the audio thread reads the raw pointer.
    zul::refptr<NetworkSyncControlBase> m_network;
    std::atomic<NetworkSyncControlBase*> m_networkPointer{nullptr};
};
