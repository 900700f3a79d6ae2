#include "Notification/NotificationDistributor.h"

#include "Include/Assert.h"

#include <algorithm>

namespace NX {

namespace {

const char* const kDistributorUnit = "Notification/NotificationDistributor";

// The distributors with registrations; each entry holds a reference counted as contained on the
// distributor. Guarded by its own mutex; kept to the end of the process.
struct DistributorRegistry
{
    Mutex mutex;
    RCPtrArray<LNotificationDistributor, 1, 0> distributors;
};

DistributorRegistry& Registry()
{
    static DistributorRegistry* registry = new DistributorRegistry;
    return *registry;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Client pool

NXRESULT LNotificationDistributor::LNotificationClientPool::AddClient(
    const RCPtr<LNotificationReceiver>& receiver, int flags)
{
    if (!receiver) {
        ReportAssertion(kDistributorUnit, 228);
        return NX_E_OUT_OF_RANGE;
    }
    MutexLocker lock(mMutex);
    for (int i = mRegistrations.GetCount() - 1; i >= 0; --i) {
        RCPtr<LNotificationRegisteredClientInfo>& info = mRegistrations[i];
        if (info->mReceiver.Get() == receiver.Get()) {
            if (info->mFlags != flags) {
                info->mFlags = flags;
                int all = 0;
                for (int j = 0; j < mRegistrations.GetCount(); ++j)
                    all |= mRegistrations[j]->mFlags;
                mFlagUnion = all;
            }
            return NX_OK;
        }
    }
    mRegistrations.Add(RCPtr<LNotificationRegisteredClientInfo>(
        new LNotificationRegisteredClientInfo(receiver, flags)));
    mFlagUnion |= flags;
    return NX_OK;
}

NXRESULT LNotificationDistributor::LNotificationClientPool::RemoveClient(
    const LNotificationReceiver* receiver)
{
    RCPtr<LNotificationRegisteredClientInfo> removed;
    {
        MutexLocker lock(mMutex);
        const int index = FindClient(receiver);
        if (index < 0)
            return 1;
        mRegistrations.RemoveAt(index, removed);
        for (Cursor* cursor : mCursors)
            if (index < cursor->index)
                --cursor->index;
    }
    // The registration's reference to the receiver goes here, outside the pool's mutex.
    return NX_OK;
}

int LNotificationDistributor::LNotificationClientPool::FindClient(
    const LNotificationReceiver* receiver)
{
    MutexLocker lock(mMutex);
    for (int i = mRegistrations.GetCount() - 1; i >= 0; --i)
        if (mRegistrations[i]->mReceiver.Get() == receiver)
            return i;
    return -1;
}

int LNotificationDistributor::LNotificationClientPool::GetCount()
{
    MutexLocker lock(mMutex);
    return mRegistrations.GetCount();
}

RCPtr<LNotificationDistributor::LNotificationRegisteredClientInfo>
LNotificationDistributor::LNotificationClientPool::GetRegistration(int index)
{
    MutexLocker lock(mMutex);
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(mRegistrations.GetCount()))
        return RCPtr<LNotificationRegisteredClientInfo>();
    return mRegistrations[index];
}

void LNotificationDistributor::LNotificationClientPool::SetPending(
    const RCPtr<LNotification>& notification)
{
    MutexLocker lock(mMutex);
    if (!(mFlagUnion & 1))
        return;
    for (int i = mRegistrations.GetCount() - 1; i >= 0; --i)
        if (mRegistrations[i]->mFlags & 1)
            mRegistrations[i]->mPending = notification;
}

NXRESULT LNotificationDistributor::LNotificationClientPool::DeliverToAll(
    const RCPtr<LNotificationDistributor>& sender, const ConstRCPtr<LNotification>& notification)
{
    int i = GetCount();
    if (i == 0)
        return 1;
    while (i - 1 >= 0)
        i = DeliverToClient(sender, i - 1, notification);
    return NX_OK;
}

int LNotificationDistributor::LNotificationClientPool::DeliverToClient(
    const RCPtr<LNotificationDistributor>& sender, int index,
    const ConstRCPtr<LNotification>& notification)
{
    RCPtr<LNotificationRegisteredClientInfo> info;
    RCPtr<LNotificationReceiver> receiver;
    Cursor cursor{index};
    {
        MutexLocker lock(mMutex);
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(mRegistrations.GetCount()))
            return mRegistrations.GetCount();
        info = mRegistrations[index];
        receiver = info->mReceiver;
        if (info->mFlags & 1) {
            if (info->mPending.Get() != notification.Get())
                return index;
            info->mPending = nullptr;
        }
        mCursors.push_back(&cursor);
    }
    auto forget = [this, &cursor] {
        MutexLocker lock(mMutex);
        mCursors.erase(std::find(mCursors.begin(), mCursors.end(), &cursor));
    };
    try {
        receiver->HandleNotification(sender, notification);
    } catch (...) {
        forget();
        throw;
    }
    forget();
    return cursor.index;
}

// ---------------------------------------------------------------------------------------------
// Distributor

LNotificationDistributor::LNotificationDistributor() = default;

LNotificationDistributor::~LNotificationDistributor() = default;

RCPtr<LNotificationDistributor::LNotificationClientPool>
LNotificationDistributor::FindClientPool(const char* id)
{
    MutexLocker lock(mPoolMutex);
    for (int i = mClientPools.GetCount() - 1; i >= 0; --i)
        if (mClientPools[i]->GetID() == id)
            return mClientPools[i];
    return RCPtr<LNotificationClientPool>();
}

NXRESULT LNotificationDistributor::AddClient(const RCPtr<LNotificationReceiver>& receiver,
                                             const char* name, int flags)
{
    if (!receiver) {
        ReportAssertion(kDistributorUnit, 31);
        return NX_E_OUT_OF_RANGE;
    }
    const char* id = name && name[0] ? GetNotificationID(name) : nullptr;
    if (!id)
        return 1;
    MutexLocker lock(mPoolMutex);
    RCPtr<LNotificationClientPool> pool = FindClientPool(id);
    NXRESULT result = 1;
    if (!pool || pool->FindClient(receiver.Get()) < 0) {
        AddRef();
        AdjustContainedRefCount(1);
        if (++mRegistrationCount == 1) {
            DistributorRegistry& registry = Registry();
            MutexLocker registryLock(registry.mutex);
            NX_ASSERT(registry.distributors.Find(this) < 0, kDistributorUnit, 50);
            registry.distributors.Add(RCPtr<LNotificationDistributor>(this));
            AdjustContainedRefCount(1);
        }
        result = NX_OK;
    }
    if (!pool) {
        pool = new LNotificationClientPool(id);
        mClientPools.Add(pool);
    }
    pool->AddClient(receiver, flags);
    return result;
}

NXRESULT LNotificationDistributor::RemoveClient(const RCPtr<LNotificationReceiver>& receiver,
                                                const char* name)
{
    if (!receiver) {
        ReportAssertion(kDistributorUnit, 70);
        return NX_E_OUT_OF_RANGE;
    }
    const char* id = name && name[0] ? GetNotificationID(name) : nullptr;
    if (!id)
        return NX_E_OUT_OF_RANGE;
    // The references this removal gives back (the registry's and the distributor's own) are
    // dropped after the mutex is released, each after its contained count.
    RCPtr<LNotificationDistributor> registryEntry;
    {
        MutexLocker lock(mPoolMutex);
        RCPtr<LNotificationClientPool> pool = FindClientPool(id);
        if (!pool || pool->RemoveClient(receiver.Get()) == 1)
            return 1;
        if (--mRegistrationCount == 0) {
            DistributorRegistry& registry = Registry();
            MutexLocker registryLock(registry.mutex);
            const int index = registry.distributors.Find(this);
            if (index < 0)
                ReportAssertion(kDistributorUnit, 91);
            else
                registry.distributors.RemoveAt(index, registryEntry);
        }
    }
    if (registryEntry) {
        AdjustContainedRefCount(-1);
        registryEntry = nullptr;
    }
    AdjustContainedRefCount(-1);
    Release();
    return NX_OK;
}

NXRESULT LNotificationDistributor::RemoveClientFromAll(const RCPtr<LNotificationReceiver>& receiver)
{
    if (!receiver) {
        ReportAssertion(kDistributorUnit, 143);
        return NX_E_OUT_OF_RANGE;
    }
    // The last removal may drop the last reference to this distributor: it stays alive to the end.
    RCPtr<LNotificationDistributor> self(this);
    RCPtrArray<LNotificationClientPool, 1, 0> pools;
    {
        MutexLocker lock(mPoolMutex);
        pools.Assign(mClientPools);
    }
    int removed = 0;
    for (int i = pools.GetCount() - 1; i >= 0; --i) {
        if (!pools[i]->GetID()) {
            ReportAssertion(kDistributorUnit, 151);
            continue;
        }
        if (RemoveClient(receiver, pools[i]->GetID()) == NX_OK)
            ++removed;
    }
    return removed;
}

bool LNotificationDistributor::HasClient(const LNotificationReceiver* receiver)
{
    MutexLocker lock(mPoolMutex);
    for (int i = mClientPools.GetCount() - 1; i >= 0; --i)
        if (mClientPools[i]->FindClient(receiver) >= 0)
            return true;
    return false;
}

NXRESULT LNotificationDistributor::GetClientFlags(const LNotificationReceiver* receiver,
                                                  const char* name, int& flags)
{
    const char* id = name && name[0] ? GetNotificationID(name) : nullptr;
    if (!id)
        return NX_E_FAIL;
    RCPtr<LNotificationClientPool> pool = FindClientPool(id);
    if (!pool)
        return NX_E_FAIL;
    const int index = pool->FindClient(receiver);
    if (index < 0)
        return NX_E_FAIL;
    RCPtr<LNotificationRegisteredClientInfo> info = pool->GetRegistration(index);
    if (!info)
        return NX_E_FAIL;
    flags = info->mFlags;
    return NX_OK;
}

NXRESULT LNotificationDistributor::SendNotification(const ConstRCPtr<LNotification>& notification)
{
    if (!notification)
        return NX_E_OUT_OF_RANGE;
    RCPtr<LNotificationClientPool> pool = FindClientPool(notification->GetID());
    if (!pool)
        return 1;
    return pool->DeliverToAll(RCPtr<LNotificationDistributor>(this), notification);
}

NXRESULT LNotificationDistributor::UnregisterAllClients()
{
    RCPtr<LNotificationDistributor> self(this);
    MutexLocker lock(mPoolMutex);
    for (int p = mClientPools.GetCount() - 1; p >= 0; --p) {
        RCPtr<LNotificationClientPool> pool = mClientPools[p];
        for (int r = pool->GetCount() - 1; r >= 0; --r) {
            RCPtr<LNotificationRegisteredClientInfo> info = pool->GetRegistration(r);
            if (!info)
                continue;
            RCPtr<LNotificationReceiver> receiver = info->mReceiver;
            receiver->UnregisterNotification(self, pool->GetID());
        }
    }
    return NX_OK;
}

int LNotificationDistributor::GetRegistrationCount()
{
    MutexLocker lock(mPoolMutex);
    return mRegistrationCount;
}

int LNotificationDistributor::GetActiveDistributorCount()
{
    DistributorRegistry& registry = Registry();
    MutexLocker lock(registry.mutex);
    return registry.distributors.GetCount();
}

bool LNotificationDistributor::IsActive(const LNotificationDistributor* distributor)
{
    DistributorRegistry& registry = Registry();
    MutexLocker lock(registry.mutex);
    return registry.distributors.Find(distributor) >= 0;
}

} // namespace NX
