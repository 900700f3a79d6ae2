#include "didiro/core/GlobalSyncable.h"

#include "didiro/core/NetworkSyncControlBase.h"
#include "didiro/core/SyncTempo.h"

#include <cmath>

GlobalSyncable::GlobalSyncable() : m_clock(new zul::SyncInfo())
{
    setPhaseStopped(false);
}

GlobalSyncable::~GlobalSyncable() = default;

double GlobalSyncable::phaseJump(double from, double to)
{
    double jump = std::fmod(to - from, 4.0);
    if (jump > 2.0)
        jump -= 4.0;
    else if (jump < -2.0)
        jump += 4.0;
    return jump;
}

void GlobalSyncable::applyPendingPhaseReset(zul::SyncInfo* groupInfo)
{
    if (!m_phaseResetPending.exchange(false))
        return;
    const double target = m_phaseResetBeat.load();
    const double jump = phaseJump(m_clock->beatPhase(), target);
    m_clock->setCurrentBeat(target);
    if (groupInfo)
        groupInfo->setCurrentBeat(target);
    if (NetworkSyncControlBase* network = m_networkPointer.load(std::memory_order_acquire))
        network->onPhaseJump(jump);
}

void GlobalSyncable::sync(const zul::refptr<zul::SyncInfo>& info, bool isMaster,
                          uint32_t numSamples)
{
    applyPendingPhaseReset(info.get());
    m_blockLength.store(double(numSamples));
    (void)isMaster;
    if (!info)
        return;
    m_clock->tempo = info->tempo;
    m_clock->setCurrentBeat(info->currentBeat());
}

void GlobalSyncable::provideSyncInfo(const zul::refptr<zul::SyncInfo>& info)
{
    zul::SyncInfo& clock = *m_clock;
    // 1. The clock advances by its tempo over the last block.
    if (clock.tempo >= 0.0) {
        const double rate = m_sampleRate.load();
        const double step = rate > 0.0 ? clock.tempo / (rate * 60.0) * m_blockLength.load() : 0.0;
        clock.setCurrentBeat(clock.currentBeat() + step);
    }
    // 2. A pending phase reset.
    applyPendingPhaseReset(info.get());
    // 3. Network sync: the local bar phase goes out; a followed master brings tempo and phase.
    if (NetworkSyncControlBase* network = m_networkPointer.load(std::memory_order_acquire)) {
        network->setLocalBarPhase(clock.beatPhase());
        if (network->isFollowingRemoteMaster()) {
            const double correction = network->phaseOffsetToRemoteMaster();
            const double networkTempo = network->networkTempo();
            if (!SyncTempo::equal(networkTempo, clock.tempo))
                clock.tempo = networkTempo;
            if (!SyncTempo::equal(correction, 0.0) && std::isfinite(correction)) {
                clock.setCurrentBeat(clock.currentBeat() + correction);
                resetPhaseTo(clock.beatPhase());
            }
        }
    }
    // 4. The group takes the clock.
    if (info) {
        info->setCurrentBeat(clock.currentBeat());
        info->tempo = clock.tempo;
    }
}

void GlobalSyncable::resetPhaseTo(double beat)
{
    m_phaseResetBeat.store(beat);
    m_phaseResetPending.store(true);
}

void GlobalSyncable::setNetworkSyncControl(NetworkSyncControlBase* control)
{
    m_network = zul::refptr<NetworkSyncControlBase>(control);
    m_networkPointer.store(control, std::memory_order_release);
}

zul::refptr<NetworkSyncControlBase> GlobalSyncable::networkSyncControl() const
{
    return m_network;
}

bool GlobalSyncable::isRemoteSourcePlaying() const
{
    NetworkSyncControlBase* network = m_networkPointer.load(std::memory_order_acquire);
    return network && network->isFollowingRemoteMaster();
}
