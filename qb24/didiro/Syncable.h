// zul::Syncable: one participant of tempo sync (decks, the global master clock, DSP instances,
// the cue metronome). The sync step calls sync, postSync, provideSyncInfo and resetPhaseTo on
// the audio thread once per block; the group calls setSyncGroup on the idle thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"

#include <atomic>
#include <cstdint>

namespace zul {

class SyncGroup;
class SyncInfo;

class Syncable : public virtual Irefcounted
{
public:
    // How a follower matches the master: 0 bar sync, 1 beat sync, 2 tempo only.
    using Mode = int32_t;

    Syncable();
    ~Syncable() override;

    // Called by a group when it takes (or, with null, drops) this participant.
    virtual void setSyncGroup(SyncGroup* group);
    virtual void setPhaseStopped(bool stopped);
    virtual void setSyncMode(Mode mode);
    virtual Mode syncMode() const;
    // The participant's tempo in beats per minute.
    virtual double tempo() const = 0;
    // Once per block after the group's clock was updated; isMaster tells whether this is the
    // group's master.
    virtual void sync(const refptr<SyncInfo>& info, bool isMaster, uint32_t numSamples) = 0;
    // Once per block after the block was rendered.
    virtual void postSync(const refptr<SyncInfo>& info, bool isMaster, uint32_t numSamples);
    // On the group's master before the members are synced: writes its tempo and beat.
    virtual void provideSyncInfo(const refptr<SyncInfo>& info) = 0;
    // On the group's master when a phase reset is pending.
    virtual void resetPhaseTo(double beat) = 0;
    // Asks the participant's group (while it exists) for a phase reset to the beat.
    virtual void requestPhaseReset(double beat);

    bool isPhaseStopped() const { return m_phaseStopped.load(); }
    // The group, while it exists.
    refptr<SyncGroup> syncGroup() const;

private:
    weakptr<SyncGroup> m_group;
    std::atomic<Mode> m_syncMode{0};
    std::atomic<bool> m_phaseStopped{true};
};

} // namespace zul
