#include "Notification/NotificationQueue.h"

#include "Include/Assert.h"

namespace NX {

static const char* const kQueueUnit = "Notification/NotificationCenter";

Mutex& LNotificationQueue::GetQueueMutex()
{
    static Mutex* mutex = new Mutex;
    return *mutex;
}

// ---------------------------------------------------------------------------------------------
// Posting receiver

LNotificationQueue::LPostingReceiver::LPostingReceiver(LNotificationQueue* queue) : mQueue(queue) {}

NotificationHandlerResultCode LNotificationQueue::LPostingReceiver::HandleNotification(
    const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>& notification)
{
    RCPtr<LNotificationQueue> queue;
    {
        MutexLocker lock(mMutex);
        queue = mQueue;
    }
    if (!queue) {
        ReportAssertion("_Build/../Notification/NotificationCenter", 67);
        return 0;
    }
    if (!notification)
        return 0;
    RCPtr<LNotification> copy =
        LNotification::Create(notification->GetID(), notification->GetData());
    if (copy)
        queue->PostNotification(copy);
    return 1;
}

NXRESULT
LNotificationQueue::LPostingReceiver::UnregisterNotification(const RCPtr<LNotificationDistributor>&,
                                                             const char*)
{
    return NX_E_FAIL;
}

void LNotificationQueue::LPostingReceiver::Detach()
{
    RCPtr<LNotificationQueue> queue;
    MutexLocker lock(mMutex);
    std::swap(queue, mQueue);
}

// ---------------------------------------------------------------------------------------------
// Queue

LNotificationQueue::LNotificationQueue()
{
    mQueue.SetGuard(&GetQueueMutex());
    mPostingReceiver = new LPostingReceiver(this);
    AdjustContainedRefCount(1);
    mIdleNotification = LNotification::Create("NID_IDLE");
}

LNotificationQueue::~LNotificationQueue()
{
    while (mQueue.GetCount() > 0) {
        RCPtr<LNotification> notification = mQueue.Dequeue();
        if (!notification)
            ReportAssertion(kQueueUnit, 79);
        else
            notification->SetPosted(false);
    }
}

RCPtr<LNotificationDistributor> LNotificationQueue::GetAttachedDistributor() const
{
    MutexLocker lock(GetQueueMutex());
    return mDistributor;
}

NXRESULT LNotificationQueue::PostNotification(const RCPtr<LNotification>& notification)
{
    if (!notification || notification->IsPosted()) {
        ReportAssertion(kQueueUnit, 87);
        return NX_E_OUT_OF_RANGE;
    }
    MutexLocker lock(GetQueueMutex());
    if (!mDistributor)
        return NX_E_FAIL;
    RCPtr<LNotificationDistributor::LNotificationClientPool> pool =
        mDistributor->FindClientPool(notification->GetID());
    if (pool)
        pool->SetPending(notification);
    notification->SetPosted(true);
    mQueue.Enqueue(notification);
    return NX_OK;
}

bool LNotificationQueue::ProcessQueue(bool sendIdle)
{
    if (!mProcessing) {
        mProcessing = true;
        const int count = mQueue.GetCount();
        RCPtr<LNotificationDistributor> distributor = GetAttachedDistributor();
        for (int i = 0; i < count; ++i) {
            RCPtr<LNotification> notification = mQueue.Dequeue();
            if (!notification) {
                ReportAssertion(kQueueUnit, 129);
                continue;
            }
            try {
                if (distributor)
                    distributor->SendNotification(notification);
            } catch (...) {
                notification->SetPosted(false);
                mProcessing = false;
                throw;
            }
            notification->SetPosted(false);
        }
        mProcessing = false;
    }
    if (sendIdle) {
        RCPtr<LNotificationDistributor> distributor = GetAttachedDistributor();
        if (distributor && mIdleNotification)
            distributor->SendNotification(mIdleNotification);
    }
    return mQueue.GetCount() > 0;
}

bool LNotificationQueue::Flush()
{
    const int count = mQueue.GetCount();
    for (int i = 0; i < count; ++i) {
        RCPtr<LNotification> notification = mQueue.Dequeue();
        if (!notification)
            ReportAssertion(kQueueUnit, 79);
        else
            notification->SetPosted(false);
    }
    return mQueue.GetCount() > 0;
}

NXRESULT LNotificationQueue::AttachDistributor(const RCPtr<LNotificationDistributor>& distributor)
{
    MutexLocker lock(GetQueueMutex());
    if (mDistributor || !mPostingReceiver) {
        ReportAssertion(kQueueUnit, 55);
        return NX_E_FAIL;
    }
    mDistributor = distributor;
    return NX_OK;
}

void LNotificationQueue::Detach()
{
    Flush();
    RCPtr<LNotificationDistributor> distributor;
    RCPtr<LPostingReceiver> receiver;
    {
        MutexLocker lock(GetQueueMutex());
        std::swap(distributor, mDistributor);
        std::swap(receiver, mPostingReceiver);
    }
    if (receiver) {
        AdjustContainedRefCount(-1);
        receiver->Detach();
    }
}

RCPtr<LNotificationReceiver> LNotificationQueue::GetPostingReceiver()
{
    MutexLocker lock(GetQueueMutex());
    return RCPtr<LNotificationReceiver>(mPostingReceiver);
}

} // namespace NX
