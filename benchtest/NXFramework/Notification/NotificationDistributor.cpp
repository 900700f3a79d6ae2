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

LNotificationDistributor::LNotificationClientPool::ClientList&
LNotificationDistributor::LNotificationClientPool::GetWritableList()
{
    if (mList->walkers > 0) {
        auto copy = std::make_unique<ClientList>();
        copy->items.Assign(mList->items);
        mList->retired = true;
        mList.release();
        mList = std::move(copy);
    }
    return *mList;
}

LNotificationDistributor::LNotificationClientPool::ClientList*
LNotificationDistributor::LNotificationClientPool::BeginWalk()
{
    ++mList->walkers;
    return mList.get();
}

void LNotificationDistributor::LNotificationClientPool::EndWalk(ClientList* list)
{
    std::unique_ptr<ClientList> done;
    {
        MutexLocker lock(*mMutex);
        if (--list->walkers == 0 && list->retired)
            done.reset(list);
    }
    // Its registrations (and the receivers of removed ones) go here, outside the mutex.
}

int LNotificationDistributor::LNotificationClientPool::FindLocked(
    const LNotificationReceiver* receiver) const
{
    const auto& items = mList->items;
    for (int i = items.GetCount() - 1; i >= 0; --i)
        if (items[i]->mReceiver.Get() == receiver)
            return i;
    return -1;
}

RCPtr<LNotificationReceiver> LNotificationDistributor::LNotificationClientPool::TakeUnusedReceiver(
    LNotificationRegisteredClientInfo& info)
{
    uint32_t expected = LNotificationRegisteredClientInfo::kRemoved;
    if (!info.mState.compare_exchange_strong(expected,
                                             LNotificationRegisteredClientInfo::kRemoved |
                                                 LNotificationRegisteredClientInfo::kReleased))
        return RCPtr<LNotificationReceiver>();
    return std::move(info.mReceiver);
}

NXRESULT LNotificationDistributor::LNotificationClientPool::AddClient(
    const RCPtr<LNotificationReceiver>& receiver, int flags)
{
    if (!receiver) {
        ReportAssertion(kDistributorUnit, 228);
        return NX_E_OUT_OF_RANGE;
    }
    MutexLocker lock(*mMutex);
    const int index = FindLocked(receiver.Get());
    if (index >= 0) {
        const auto& items = mList->items;
        if (items[index]->mFlags.load() != flags) {
            items[index]->mFlags.store(flags);
            int all = 0;
            for (int j = 0; j < items.GetCount(); ++j)
                all |= items[j]->mFlags.load();
            mFlagUnion.store(all);
        }
        return NX_OK;
    }
    GetWritableList().items.Add(RCPtr<LNotificationRegisteredClientInfo>(
        new LNotificationRegisteredClientInfo(receiver, mOwner, flags)));
    mFlagUnion.fetch_or(flags);
    return NX_OK;
}

NXRESULT LNotificationDistributor::LNotificationClientPool::RemoveClient(
    const LNotificationReceiver* receiver)
{
    RCPtr<LNotificationRegisteredClientInfo> removed;
    RCPtr<LNotificationReceiver> unused;
    {
        MutexLocker lock(*mMutex);
        const int index = FindLocked(receiver);
        if (index < 0)
            return 1;
        GetWritableList().items.RemoveAt(index, removed);
        removed->mState.fetch_or(LNotificationRegisteredClientInfo::kRemoved);
        unused = TakeUnusedReceiver(*removed);
    }
    // The registration's reference to the receiver goes here, outside the mutex (or, while a
    // delivery is calling the receiver, when that call returns).
    return NX_OK;
}

int LNotificationDistributor::LNotificationClientPool::FindClient(
    const LNotificationReceiver* receiver)
{
    MutexLocker lock(*mMutex);
    return FindLocked(receiver);
}

int LNotificationDistributor::LNotificationClientPool::GetCount()
{
    MutexLocker lock(*mMutex);
    return mList->items.GetCount();
}

RCPtr<LNotificationDistributor::LNotificationRegisteredClientInfo>
LNotificationDistributor::LNotificationClientPool::GetRegistration(int index)
{
    MutexLocker lock(*mMutex);
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(mList->items.GetCount()))
        return RCPtr<LNotificationRegisteredClientInfo>();
    return mList->items[index];
}

void LNotificationDistributor::LNotificationClientPool::SetPending(
    const RCPtr<LNotification>& notification)
{
    MutexLocker lock(*mMutex);
    if (!(mFlagUnion.load() & 1))
        return;
    const auto& items = mList->items;
    for (int i = items.GetCount() - 1; i >= 0; --i)
        if (items[i]->mFlags.load() & 1)
            items[i]->mPending = notification;
}

bool LNotificationDistributor::LNotificationClientPool::Deliver(
    LNotificationRegisteredClientInfo& info, const RCPtr<LNotificationDistributor>& sender,
    const ConstRCPtr<LNotification>& notification)
{
    using Info = LNotificationRegisteredClientInfo;
    // While pinned, a removal leaves the receiver to the last delivery that unpins it.
    const auto unpin = [this, &info] {
        if (info.mState.fetch_sub(Info::kPin) - Info::kPin != Info::kRemoved)
            return;
        RCPtr<LNotificationReceiver> unused;
        MutexLocker lock(*mMutex);
        unused = TakeUnusedReceiver(info);
    };
    if (info.mState.fetch_add(Info::kPin) & Info::kRemoved) {
        unpin();
        return false;
    }
    if (info.mFlags.load(std::memory_order_relaxed) & 1) {
        bool pending;
        {
            MutexLocker lock(*mMutex);
            pending = info.mPending.Get() == notification.Get();
            if (pending)
                info.mPending = nullptr;
        }
        if (!pending) {
            unpin();
            return false;
        }
    }
    try {
        info.mReceiver->HandleNotification(sender, notification);
    } catch (...) {
        unpin();
        throw;
    }
    unpin();
    return true;
}

void LNotificationDistributor::LNotificationClientPool::DeliverList(
    const ClientList& list, const RCPtr<LNotificationDistributor>* sender,
    const ConstRCPtr<LNotification>& notification)
{
    for (int i = list.items.GetCount() - 1; i >= 0; --i) {
        LNotificationRegisteredClientInfo& info = *list.items[i];
        Deliver(info, sender ? *sender : info.mSender, notification);
    }
}

NXRESULT LNotificationDistributor::LNotificationClientPool::DeliverToAll(
    const RCPtr<LNotificationDistributor>& sender, const ConstRCPtr<LNotification>& notification)
{
    ClientList* walked;
    {
        MutexLocker lock(*mMutex);
        walked = BeginWalk();
    }
    ListHold list(*this, walked);
    if (list->items.GetCount() == 0)
        return 1;
    DeliverList(*list, &sender, notification);
    return NX_OK;
}

int LNotificationDistributor::LNotificationClientPool::DeliverToClient(
    const RCPtr<LNotificationDistributor>& sender, int index,
    const ConstRCPtr<LNotification>& notification)
{
    ClientList* walked;
    {
        MutexLocker lock(*mMutex);
        walked = BeginWalk();
    }
    ListHold list(*this, walked);
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(list->items.GetCount()))
        return list->items.GetCount();
    if (!Deliver(*list->items[index], sender, notification))
        return index;
    // Registrations are only ever added above the ones there: the place to continue from is
    // lowered by those below that went away.
    int next = index;
    for (int i = 0; i < index; ++i)
        if (list->items[i]->IsRemoved())
            --next;
    return next;
}

// ---------------------------------------------------------------------------------------------
// Distributor

LNotificationDistributor::LNotificationDistributor() : mMutex(std::make_shared<Mutex>()) {}

LNotificationDistributor::~LNotificationDistributor() = default;

LNotificationDistributor::LNotificationClientPool*
LNotificationDistributor::FindPoolLocked(const char* id) const
{
    for (int i = mClientPools.GetCount() - 1; i >= 0; --i)
        if (mClientPools[i]->GetID() == id)
            return mClientPools[i].Get();
    return nullptr;
}

RCPtr<LNotificationDistributor::LNotificationClientPool>
LNotificationDistributor::FindClientPool(const char* id)
{
    MutexLocker lock(*mMutex);
    return RCPtr<LNotificationClientPool>(FindPoolLocked(id));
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
    MutexLocker lock(*mMutex);
    RCPtr<LNotificationClientPool> pool = FindClientPool(id);
    const bool added = !pool || pool->FindClient(receiver.Get()) < 0;
    if (added && ++mRegistrationCount == 1) {
        DistributorRegistry& registry = Registry();
        MutexLocker registryLock(registry.mutex);
        NX_ASSERT(registry.distributors.Find(this) < 0, kDistributorUnit, 50);
        registry.distributors.Add(RCPtr<LNotificationDistributor>(this));
        AdjustContainedRefCount(1);
    }
    if (!pool) {
        pool = new LNotificationClientPool(id, mMutex, this);
        mClientPools.Add(pool);
    }
    pool->AddClient(receiver, flags);
    // The new registration holds a reference to this distributor now; it is counted as
    // contained after it was taken (a release on another thread meanwhile must not see only
    // contained references left).
    if (added)
        AdjustContainedRefCount(1);
    return added ? NX_OK : 1;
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
    // Each reference this removal gives back leaves the contained count first. The
    // registration's goes with it (or when the last delivery walking it ends); the registry's
    // after the mutex is released.
    RCPtr<LNotificationDistributor> registryEntry;
    {
        MutexLocker lock(*mMutex);
        RCPtr<LNotificationClientPool> pool = FindClientPool(id);
        if (!pool)
            return 1;
        AdjustContainedRefCount(-1);
        if (pool->RemoveClient(receiver.Get()) == 1) {
            AdjustContainedRefCount(1);
            return 1;
        }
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
        MutexLocker lock(*mMutex);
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
    MutexLocker lock(*mMutex);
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
    // One lock for the pool and its list. The registrations walked hold references to this
    // distributor (and its pools) until the walk ends, so no reference is taken here.
    LNotificationClientPool* pool;
    LNotificationClientPool::ClientList* walked;
    {
        MutexLocker lock(*mMutex);
        pool = FindPoolLocked(notification->GetID());
        if (!pool)
            return 1;
        walked = pool->BeginWalk();
    }
    LNotificationClientPool::ListHold list(*pool, walked);
    if (list->items.GetCount() == 0)
        return 1;
    pool->DeliverList(*list, nullptr, notification);
    return NX_OK;
}

NXRESULT LNotificationDistributor::UnregisterAllClients()
{
    RCPtr<LNotificationDistributor> self(this);
    MutexLocker lock(*mMutex);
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
    MutexLocker lock(*mMutex);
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
