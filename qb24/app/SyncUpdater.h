// zul::SyncUpdater: the didiro's sync source, handed to the sync controls and the cue channel's
// metronome. The tempo-sync subsystem fills it in; this is the seam. Audio and idle threads.
#pragma once

#include "statemap/base/refcounted.h"

namespace zul {

class SyncUpdater : public refcounted
{
public:
    SyncUpdater() = default;
    ~SyncUpdater() override = default;
};

} // namespace zul
