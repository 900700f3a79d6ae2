// LEventGatedThreader: one thread that runs the same worker each time its gate event releases it
// (an auto-reset gate set several times during a run releases one more run). Created and
// destroyed by its owner; the thread's state is shared with it as for RetriggerableThreader.
#pragma once

#include "Utilities/Threading/LEvent.h"
#include "Utilities/Threading/Thread.h"
#include "Utilities/Threading/ThreadWorker.h"

#include <atomic>
#include <memory>

namespace NX {

class LEventGatedThreader : public virtual LRefCountedObject
{
public:
    LEventGatedThreader(const RCPtr<LEvent>& gate, const RCPtr<LThreadWorker>& worker,
                        const RCPtr<LRefCountedObject>& parameter, int level);
    ~LEventGatedThreader() override;

    bool IsRunning() const;
    uint32_t GetLastWaitResult() const;

private:
    struct Shared;
    static void* ThreadProcedure(void* shared);

    std::shared_ptr<Shared> mShared;
    Thread mThread;
};

} // namespace NX
