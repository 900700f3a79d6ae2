#include "Utilities/Threading/ThreadPool.h"

#include "Include/Assert.h"

namespace NX {

static const char* const kThreadPoolHeader = NX_HEADER_PATH "Utilities/Threading/ThreadPool";

LThreadPool::LThreadPool(int threadCount, int queueLevel) : mQueueLevel(queueLevel)
{
    mThreadCount.Set(threadCount);
    mDoneEvents.reset(new EventPool(threadCount));
    for (int i = 0; i < threadCount; ++i)
        mWorkers.emplace_back(new RetriggerableThreader(String()));
    mQueueDone = new LEvent(true);
    mQueueDone->Set();
    mQueueThreader.SetName(String("LThreadPool::mQueueThreader"));
}

LThreadPool::~LThreadPool()
{
    Shutdown();
    while (!mWorkers.empty())
        mWorkers.pop_back();
    mDoneEvents.reset();
    mQueue.SetCount(0);
    mQueueDone = nullptr;
}

int LThreadPool::GetQueuedCount()
{
    MutexLocker lock(mQueueLock);
    return mQueue.GetCount();
}

int LThreadPool::TryStartImmediately(const RCPtr<LThreadWorker>& worker,
                                     const RCPtr<LRefCountedObject>& parameter, int priority)
{
    for (int i = 0; i < mThreadCount.Get(); ++i) {
        MutexLocker lock(mQueueLock);
        if (mQueue.GetCount() > 0 && mThreadCount.Get() == 1)
            return -1;
        if (!mWorkers[static_cast<size_t>(i)]->IsBusy()) {
            RetriggerableThreader& threader = *mWorkers[static_cast<size_t>(i)];
            threader.SetName(worker ? worker->ToString() : String());
            if (threader.Trigger(worker, parameter, mDoneEvents->GetEvent(i), priority) == NX_OK)
                return i;
            ReportAssertion(kThreadPoolHeader, 51);
        }
    }
    return -1;
}

void LThreadPool::QueueWork(const RCPtr<LThreadWorker>& worker,
                            const RCPtr<LRefCountedObject>& parameter, int priority)
{
    if (TryStartImmediately(worker, parameter, priority) >= 0)
        return;
    if (mThreadCount.Get() <= 0)
        return;
    RCPtr<LWorkerParams> item(new LWorkerParams(worker, parameter, priority));
    MutexLocker lock(mQueueLock);
    const int before = mQueue.GetCount();
    int position = before;
    for (int i = 0; i < before; ++i)
        if (mQueue[i]->mPriority >= priority) {
            position = i;
            break;
        }
    mQueue.InsertAt(position, item);
    NX_ASSERT(mQueue.GetCount() > 0, kThreadPoolHeader, 78);
    if (before == 0) {
        mQueueDone->Wait(LEventData::kInfinite);
        if (mQueueThreader.Trigger(RCPtr<LThreadWorker>(this), RCPtr<LRefCountedObject>(this),
                                   mQueueDone, mQueueLevel) != NX_OK)
            ReportAssertion(kThreadPoolHeader, 82);
    } else if (!mQueueThreader.IsBusy()) {
        ReportAssertion(kThreadPoolHeader, 86);
    }
}

int LThreadPool::DoWork(const RCPtr<LRefCountedObject>& parameter)
{
    NX_ASSERT(parameter.Get() == static_cast<LRefCountedObject*>(this),
              "Utilities/Threading/ThreadPool", 37);
    for (;;) {
        const uint32_t finished = mDoneEvents->Wait(LEventData::kInfinite);
        if (finished >= static_cast<uint32_t>(mWorkers.size())) {
            ReportAssertion("Utilities/Threading/ThreadPool", 42);
            MutexLocker lock(mQueueLock);
            if (mQueue.GetCount() == 0)
                return 0;
            continue;
        }
        MutexLocker lock(mQueueLock);
        if (mQueue.GetCount() == 0)
            return 0;
        RetriggerableThreader& threader = *mWorkers[finished];
        if (threader.IsBusy())
            continue;
        RCPtr<LWorkerParams> item;
        mQueue.RemoveLast(item);
        threader.SetName(item->mWorker ? item->mWorker->ToString() : String());
        if (threader.Trigger(item->mWorker, item->mParameter,
                             mDoneEvents->GetEvent(static_cast<int>(finished)),
                             item->mPriority) != NX_OK)
            ReportAssertion("Utilities/Threading/ThreadPool", 49);
        if (mQueue.GetCount() == 0)
            return 0;
    }
}

void LThreadPool::Shutdown()
{
    mThreadCount.Set(0);
    {
        MutexLocker lock(mQueueLock);
        mQueue.SetCount(0);
    }
    mQueueThreader.Stop();
    for (size_t i = mWorkers.size(); i > 0; --i)
        mWorkers[i - 1]->Stop();
}

} // namespace NX
