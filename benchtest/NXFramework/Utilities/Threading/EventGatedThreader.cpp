#include "Utilities/Threading/EventGatedThreader.h"

#include "Include/Assert.h"

namespace NX {

struct LEventGatedThreader::Shared
{
    RCPtr<LEvent> gate;
    std::atomic<bool> stop{false};
    RCPtr<LThreadWorker> worker;
    RCPtr<LRefCountedObject> parameter;
    uint32_t timeout = LEventData::kInfinite;
    std::atomic<uint32_t> lastWaitResult{0};
    std::atomic<bool> running{false};
};

LEventGatedThreader::LEventGatedThreader(const RCPtr<LEvent>& gate,
                                         const RCPtr<LThreadWorker>& worker,
                                         const RCPtr<LRefCountedObject>& parameter, int level)
    : mShared(std::make_shared<Shared>()),
      mThread(&LEventGatedThreader::ThreadProcedure, new std::shared_ptr<Shared>(mShared))
{
    mShared->gate = gate;
    mShared->worker = worker;
    mShared->parameter = parameter;
    mThread.SetPriority(level);
    mThread.Start();
}

LEventGatedThreader::~LEventGatedThreader()
{
    mShared->stop.store(true);
    if (mShared->gate)
        mShared->gate->Set();
    if (mThread.IsCurrentThread()) {
        mThread.Detach();
    } else if (!mThread.Join(60000)) {
        ReportAssertion(NX_HEADER_PATH "Utilities/Threading/Threader", 43);
        mThread.Detach();
    }
}

bool LEventGatedThreader::IsRunning() const
{
    return mShared->running.load();
}

uint32_t LEventGatedThreader::GetLastWaitResult() const
{
    return mShared->lastWaitResult.load();
}

void* LEventGatedThreader::ThreadProcedure(void* argument)
{
    std::shared_ptr<Shared> shared(std::move(*static_cast<std::shared_ptr<Shared>*>(argument)));
    delete static_cast<std::shared_ptr<Shared>*>(argument);
    Shared& s = *shared;
    while (!s.stop.load()) {
        s.lastWaitResult.store(s.gate ? s.gate->Wait(s.timeout) : LEventData::kNothingToWaitFor);
        if (s.stop.load())
            break;
        if (!s.worker) {
            ReportAssertion(NX_HEADER_PATH "Utilities/Threading/Threader", 100);
            continue;
        }
        s.running.store(true);
        s.worker->DoWork(s.parameter);
        s.running.store(false);
    }
    return nullptr;
}

} // namespace NX
