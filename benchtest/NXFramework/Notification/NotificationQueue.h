// LNotificationQueue: notifications posted for later delivery: PostNotification appends (from any
// thread, never blocking on delivery), ProcessQueue delivers what was queued when it began, in
// order, through the attached distributor, on the thread that calls it (the user-interface
// thread at idle time), then optionally "NID_IDLE". A posted-only registration (flags bit 0)
// receives only the last notification of its ID posted before the pass. The rings of all queues
// share one process-wide recursive mutex. The queue's posting receiver turns notifications handed
// to it into posts. Base of notification centers, root windows and the status bar.
#pragma once

#include "Notification/NotificationDistributor.h"
#include "Notification/NotificationReceiver.h"
#include "Utilities/Storage/RCPtrQueue.h"

namespace NX {

class LNotificationQueue : public virtual LRefCountedObject
{
public:
    // Posts a copy (same ID and payload) of every notification handed to it to its queue.
    class LPostingReceiver : public LNotificationReceiver
    {
    public:
        explicit LPostingReceiver(LNotificationQueue* queue);
        NotificationHandlerResultCode
        HandleNotification(const RCPtr<LNotificationDistributor>& distributor,
                           const ConstRCPtr<LNotification>& notification) override;
        // Nothing to undo: NX_E_FAIL.
        NXRESULT UnregisterNotification(const RCPtr<LNotificationDistributor>& distributor,
                                        const char* id) override;
        void Detach();

    private:
        Mutex mMutex;
        RCPtr<LNotificationQueue> mQueue;
    };

    LNotificationQueue();
    ~LNotificationQueue() override;

    // 0 queued; NX_E_OUT_OF_RANGE for null or an already posted notification; NX_E_FAIL without
    // an attached distributor.
    NXRESULT PostNotification(const RCPtr<LNotification>& notification);
    // Delivers the notifications queued now (not those posted meanwhile), then with sendIdle
    // "NID_IDLE"; true when notifications are queued afterwards. A handler that throws leaves the
    // queue consistent (marks cleared) and the exception passes on.
    bool ProcessQueue(bool sendIdle);
    // Drops the queued notifications; true when notifications are queued afterwards.
    bool Flush();
    // 0; NX_E_FAIL when one is attached already or the queue was detached.
    NXRESULT AttachDistributor(const RCPtr<LNotificationDistributor>& distributor);
    // Ends the queue: flushed, distributor and posting receiver dropped (the receiver's reference
    // to the queue was contained).
    void Detach();
    RCPtr<LNotificationReceiver> GetPostingReceiver();
    int GetQueuedCount() const { return mQueue.GetCount(); }
    RCPtr<LNotificationDistributor> GetAttachedDistributor() const;

    // The process-wide mutex of the queues' rings.
    static Mutex& GetQueueMutex();

private:
    bool mProcessing = false;
    RCPtrQueue<LNotification, 256, 256> mQueue;
    RCPtr<LNotificationDistributor> mDistributor;
    RCPtr<LPostingReceiver> mPostingReceiver;
    RCPtr<LNotification> mIdleNotification;
};

} // namespace NX
