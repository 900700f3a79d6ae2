// zul::SyncableDspChain: a chain that takes part in tempo sync as a follower. It can never lead
// a group: asked to provide the group's clock or to reset its phase, it logs the failure instead
// of letting an exception leave the audio thread's sync step. Its stages see a stream description
// of its own that carries the upstream tempo. Audio thread (the stream description also on the
// thread that sets up the mixer).
#pragma once

#include "didiro/mixer/DspChain.h"
#include "didiro/Syncable.h"
#include "didiro/yqStreamInfo.h"

#include <memory>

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
    // Takes the upstream tempo (with its rate, block size and channel counts) into the chain's
    // own description and hands that one to the chain and its stages.
    void setStreamInfo(yqStreamInfo* info) override;
    bool streamInfoChanged() const { return m_streamInfoChanged; }

protected:
    // Logs a failure of the sync path once, until the path succeeds again.
    void reportSyncFailure(const char* text);
    void clearSyncFailure() { m_failureReported = false; }

private:
    bool m_failureReported = false;
    std::unique_ptr<yqStreamInfo> m_ownStreamInfo;
    bool m_streamInfoChanged = false;
};

} // namespace zul
