#include "Utilities/Threading/Threader.h"

#include "Diagnostics/DebugTracer.h"
#include "Include/Assert.h"

namespace NX {

static std::atomic<int> gThreaderRunCount{0};

// Everything the thread uses; shared with the thread for as long as it runs.
struct RetriggerableThreader::Shared
{
    Event trigger{1};
    Mutex mutex;
    RCPtr<LEvent> completion;
    std::atomic<bool> busy{false};
    std::atomic<bool> stop{false};
    RCPtr<LThreadWorker> worker;
    RCPtr<LRefCountedObject> parameter;
    std::atomic<int> lastResult{0};
    String name;
};

RetriggerableThreader::RetriggerableThreader(const String& name)
    : mShared(std::make_shared<Shared>()),
      mThread(&RetriggerableThreader::ThreadProcedure, new std::shared_ptr<Shared>(mShared))
{
    mShared->name = name;
    mThread.Start();
}

RetriggerableThreader::~RetriggerableThreader()
{
    Stop();
    // A thread that still runs (detached, or this is its own thread) cleans up its run itself.
    if (!mThread.HasExited())
        return;
    MutexLocker lock(mShared->mutex);
    mShared->parameter = nullptr;
    mShared->worker = nullptr;
    mShared->completion = nullptr;
}

String RetriggerableThreader::ToString() const
{
    MutexLocker lock(mShared->mutex);
    return mShared->name;
}

void RetriggerableThreader::SetName(const String& name)
{
    MutexLocker lock(mShared->mutex);
    mShared->name = name;
}

int RetriggerableThreader::GetRunCount()
{
    return gThreaderRunCount.load();
}

void RetriggerableThreader::ResetRunCount()
{
    gThreaderRunCount.store(0);
}

int RetriggerableThreader::GetLastResult() const
{
    return mShared->lastResult.load();
}

bool RetriggerableThreader::IsBusy()
{
    if (mShared->busy.load() && mThread.HasExited())
        mShared->busy.store(false);
    return mShared->busy.load();
}

NXRESULT RetriggerableThreader::Trigger(const RCPtr<LThreadWorker>& worker,
                                        const RCPtr<LRefCountedObject>& parameter, int level)
{
    return Arm(worker, parameter, nullptr, false, level);
}

NXRESULT RetriggerableThreader::Trigger(const RCPtr<LThreadWorker>& worker,
                                        const RCPtr<LRefCountedObject>& parameter,
                                        const RCPtr<LEvent>& completion, int level)
{
    return Arm(worker, parameter, completion, true, level);
}

NXRESULT RetriggerableThreader::Arm(const RCPtr<LThreadWorker>& worker,
                                    const RCPtr<LRefCountedObject>& parameter,
                                    const RCPtr<LEvent>& completion, bool withCompletion, int level)
{
    if (mShared->stop.load() || IsBusy())
        return NX_E_FAIL;
    mThread.SetPriority(level);
    {
        MutexLocker lock(mShared->mutex);
        mShared->worker = worker;
        mShared->parameter = parameter;
        if (withCompletion) {
            mShared->completion = completion;
        } else if (mShared->completion) {
            ReportAssertion("Utilities/Threading/Threader", 33);
            mShared->completion = nullptr;
        }
    }
    if (completion)
        completion->Reset();
    mShared->busy.store(true);
    return mShared->trigger.Set() ? NX_OK : NX_E_FAIL;
}

void RetriggerableThreader::Stop()
{
    mShared->stop.store(true);
    mShared->trigger.Set();
    if (mThread.IsCurrentThread()) {
        mThread.Detach();
        return;
    }
    if (!mThread.Join(mStopTimeout)) {
        ReportAssertion(NX_HEADER_PATH "Utilities/Threading/Threader", 141);
        mThread.Detach();
    }
}

void* RetriggerableThreader::ThreadProcedure(void* argument)
{
    std::shared_ptr<Shared> shared(std::move(*static_cast<std::shared_ptr<Shared>*>(argument)));
    delete static_cast<std::shared_ptr<Shared>*>(argument);
    Shared& s = *shared;
    DebugTracer& tracer = DebugTracer::GetInstance();
    while (!s.stop.load()) {
        s.trigger.Wait(LEventData::kInfinite);
        RCPtr<LThreadWorker> worker;
        RCPtr<LRefCountedObject> parameter;
        String name;
        {
            MutexLocker lock(s.mutex);
            worker = s.worker;
            parameter = s.parameter;
            name = s.name;
        }
        if (!s.stop.load()) {
            if (worker) {
                if (++gThreaderRunCount <= 11)
                    tracer.Trace(1, "Entering: %s\n", worker->ToString().GetString());
                s.lastResult.store(worker->DoWork(parameter));
                if (gThreaderRunCount.load() <= 11)
                    tracer.Trace(1, "Completed: %s\n", worker->ToString().GetString());
            } else {
                tracer.Trace(1, "RetriggerableThreader (%s) Missing mThreadWorkerRCPtr!!!!\n",
                             name.GetString());
                if (parameter)
                    tracer.Trace(1, "  mParamRCPtr->ToString = %s\n",
                                 parameter->ToString().GetString());
                ReportAssertion("Utilities/Threading/Threader", 99);
            }
        }
        // The run's references are taken out under the mutex and released after it, the
        // parameter first; the completion event is in hand before anything is released (a worker
        // may drop the last reference to the threader's owner).
        RCPtr<LEvent> completion;
        RCPtr<LThreadWorker> heldWorker;
        RCPtr<LRefCountedObject> heldParameter;
        {
            MutexLocker lock(s.mutex);
            std::swap(heldParameter, s.parameter);
            std::swap(heldWorker, s.worker);
            std::swap(completion, s.completion);
        }
        parameter = nullptr;
        heldParameter = nullptr;
        worker = nullptr;
        heldWorker = nullptr;
        s.busy.store(false);
        if (completion)
            completion->Set();
    }
    return nullptr;
}

} // namespace NX
