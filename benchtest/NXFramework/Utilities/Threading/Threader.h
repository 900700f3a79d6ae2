// RetriggerableThreader: one long-lived thread that sleeps until it is triggered, runs one worker
// with one parameter, sets the completion event given with the trigger, and sleeps again. Trigger,
// IsBusy, Stop and ToString may be called from any thread; DoWork runs on the threader's thread,
// never twice at once. The state the thread uses is shared with it, so a thread that does not end
// within the 60000 ms of Stop is detached and keeps that state; a threader stopped or destroyed on
// its own thread (from its worker) does not wait for itself.
#pragma once

#include "ObjectBase/IStringable.h"
#include "Utilities/Storage/StringT.h"
#include "Utilities/Threading/Event.h"
#include "Utilities/Threading/LEvent.h"
#include "Utilities/Threading/Thread.h"
#include "Utilities/Threading/ThreadWorker.h"

#include <atomic>
#include <memory>

namespace NX {

class RetriggerableThreader : public IStringable
{
public:
    // Starts the thread; it waits for the first trigger.
    explicit RetriggerableThreader(const String& name = String());
    RetriggerableThreader(const RetriggerableThreader&) = delete;
    RetriggerableThreader& operator=(const RetriggerableThreader&) = delete;
    ~RetriggerableThreader() override;

    String ToString() const override;
    void SetName(const String& name);

    // NX_E_FAIL while stopping or busy; else stores the worker and parameter and wakes the
    // thread. A completion event held from before is a failed check and dropped.
    NXRESULT Trigger(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& parameter,
                     int level);
    // The same with a completion event, reset now and set once after the run.
    NXRESULT Trigger(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& parameter,
                     const RCPtr<LEvent>& completion, int level);
    // Busy from an accepted trigger until the run was cleaned up (a dead thread is not busy).
    bool IsBusy();
    // Stops the thread: it wakes, cleans up and ends; joined within 60000 ms.
    void Stop();
    int GetLastResult() const;
    // The time Stop waits for the thread (60000 ms; tests shorten it).
    void SetStopTimeout(uint32_t timeoutMs) { mStopTimeout = timeoutMs; }

    // The process-wide count of runs (only the first eleven are traced).
    static int GetRunCount();
    static void ResetRunCount();

private:
    struct Shared;
    static void* ThreadProcedure(void* shared);
    NXRESULT Arm(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& parameter,
                 const RCPtr<LEvent>& completion, bool withCompletion, int level);

    std::shared_ptr<Shared> mShared;
    Thread mThread;
    uint32_t mStopTimeout = 60000;
};

} // namespace NX
