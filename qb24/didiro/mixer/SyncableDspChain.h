// zul::SyncableDspChain: a chain that takes part in tempo sync as a follower. It can never lead
// a group: asked to provide the group's clock or to reset its phase, it logs the failure instead
// of letting an exception leave the audio thread's sync step. Audio thread.
#pragma once

#include "didiro/mixer/DspChain.h"
#include "didiro/Syncable.h"

namespace zul {

class SyncableDspChain : public Syncable, public DspChain
{
public:
    SyncableDspChain();
    ~SyncableDspChain() override;

    // Logs "SyncableDspChain can't be a master." and leaves the clock as it is.
    void provideSyncInfo(const refptr<SyncInfo>& info) override;
    // Logs "SyncableDspChain can't perform a phase reset.".
    void resetPhaseTo(double beat) override;

protected:
    // Logs a failure of the sync path once, until the path succeeds again.
    void reportSyncFailure(const char* text);
    void clearSyncFailure() { m_failureReported = false; }

private:
    bool m_failureReported = false;
};

} // namespace zul
