// LThreadPool: runs work items (a worker with a parameter and a priority) on a fixed number of
// worker threads. A posted item starts at once on a free worker; otherwise it waits in a queue
// ordered by priority (higher first, equal priorities in arrival order), and a dispatcher thread
// hands queued items to workers as they finish (a single worker never lets a new item overtake
// queued ones). QueueWork may be called from any thread; items run on the worker threads. Items
// are allocated from a recycling allocator, so posting in steady state does not reach the heap.
#pragma once

#include "Utilities/Storage/RCPtrArray.h"
#include "Utilities/Storage/ReuseAllocator.h"
#include "Utilities/Threading/EventPool.h"
#include "Utilities/Threading/Threader.h"

#include <memory>
#include <vector>

namespace NX {

class LThreadPool : public LThreadWorker
{
public:
    // One work item.
    class LWorkerParams : public LRefCountedObject
    {
        NX_DECLARE_REUSE_ALLOCATION(LWorkerParams, 1, true)
    public:
        LWorkerParams(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& parameter,
                      int priority)
            : mWorker(worker), mParameter(parameter), mPriority(priority)
        {}
        RCPtr<LThreadWorker> mWorker;
        RCPtr<LRefCountedObject> mParameter;
        int mPriority;
    };

    LThreadPool(int threadCount, int queueLevel);
    ~LThreadPool() override;

    // Posts one item; dropped when the pool is shut down.
    void QueueWork(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& parameter,
                   int priority);
    // Starts the item on a free worker: its number, or -1.
    int TryStartImmediately(const RCPtr<LThreadWorker>& worker,
                            const RCPtr<LRefCountedObject>& parameter, int priority);
    // Closes the pool, drops the queued items and stops every thread (items running finish).
    void Shutdown();
    // The dispatcher loop (run on the dispatcher thread with the pool as parameter).
    int DoWork(const RCPtr<LRefCountedObject>& parameter) override;
    int GetQueuedCount();

private:
    AtomicCounter mThreadCount;
    std::vector<std::unique_ptr<RetriggerableThreader>> mWorkers;
    std::unique_ptr<EventPool> mDoneEvents;
    RetriggerableThreader mQueueThreader;
    RCPtr<LEvent> mQueueDone;
    RCPtrArray<LWorkerParams, 16, 16> mQueue;
    Mutex mQueueLock;
    int mQueueLevel;
};

} // namespace NX
