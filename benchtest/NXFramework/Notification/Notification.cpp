#include "Notification/Notification.h"

#include "Include/Assert.h"
#include "Utilities/Storage/RCPtrArray.h"

#include <cstring>

namespace NX {

// The mutex, the name table and the pool live to the end of the process: notifications released
// during exit still find them.
Mutex& GetNotificationMutex()
{
    static Mutex* mutex = new Mutex;
    return *mutex;
}

StringArray& LNotification::GetIDNames()
{
    static StringArray* names = new StringArray;
    return *names;
}

namespace {

struct NotificationPool
{
    bool pooling = false;
    RCPtrArray<LNotification, 1, 0> notifications;
};

NotificationPool& Pool()
{
    static NotificationPool* pool = new NotificationPool;
    return *pool;
}

} // namespace

const char* GetNotificationID(const char* name)
{
    if (!name || name[0] == 0) {
        ReportAssertion("Notification/Notification", 75);
        return nullptr;
    }
    MutexLocker lock(GetNotificationMutex());
    StringArray& names = LNotification::GetIDNames();
    const int count = names.GetCount();
    for (int i = count - 1; i >= 0; --i)
        if (names[i].GetString() == name)
            return name;
    for (int i = 0; i < count; ++i)
        if (strcmp(names[i].GetString(), name) == 0)
            return names[i].GetString();
    // The table's own copy: a new store, not shared with the caller's string.
    String interned;
    interned.Assign(name, String::kNoLimit);
    names.Add(interned);
    return names[count].GetString();
}

const String& GetNotificationName(const char* id)
{
    MutexLocker lock(GetNotificationMutex());
    StringArray& names = LNotification::GetIDNames();
    for (int i = names.GetCount() - 1; i >= 0; --i)
        if (names[i].GetString() == id)
            return names[i];
    ReportAssertion("Notification/Notification", 55);
    return *String::GetEmptyString();
}

LNotification::LNotification() = default;

LNotification::~LNotification() = default;

RCPtr<LNotification> LNotification::Create(const char* name,
                                           const RCPtr<LRefCountedObject>& payload)
{
    RCPtr<LNotification> result;
    const char* id = GetNotificationID(name);
    if (!id)
        return result;
    {
        MutexLocker lock(GetNotificationMutex());
        NotificationPool& pool = Pool();
        if (pool.pooling && pool.notifications.GetCount() > 0) {
            pool.notifications.RemoveLast(result);
            result->mID = id;
            result->mPayload = payload;
            return result;
        }
    }
    result = new LNotification;
    result->mID = id;
    result->mPayload = payload;
    return result;
}

void LNotification::SetPooling(bool pooling)
{
    RCPtrArray<LNotification, 1, 0> dropped;
    {
        MutexLocker lock(GetNotificationMutex());
        NotificationPool& pool = Pool();
        pool.pooling = pooling;
        if (!pooling) {
            // Taken out under the mutex, released outside it.
            dropped.Assign(pool.notifications);
            pool.notifications.SetCount(0);
        }
    }
}

bool LNotification::IsPooling()
{
    MutexLocker lock(GetNotificationMutex());
    return Pool().pooling;
}

int LNotification::GetPoolCount()
{
    MutexLocker lock(GetNotificationMutex());
    return Pool().notifications.GetCount();
}

int32_t LNotification::Release() const
{
    if (!mRecycling && GetRefCount() == 1) {
        mRecycling = true;
        const_cast<LNotification*>(this)->Recycle();
        mRecycling = false;
    }
    return LRefCountedObject::Release();
}

void LNotification::Recycle()
{
    mPayload = nullptr;
    MutexLocker lock(GetNotificationMutex());
    NotificationPool& pool = Pool();
    if (pool.pooling) {
        mPosted.store(false);
        pool.notifications.Add(RCPtr<LNotification>(this));
    }
}

NXRESULT LNotification::SetID(const char* name)
{
    if (IsPosted())
        return NX_E_FAIL;
    const char* id = GetNotificationID(name);
    if (!id)
        return NX_E_OUT_OF_RANGE;
    mID = id;
    return NX_OK;
}

NXRESULT LNotification::SetData(const RCPtr<LRefCountedObject>& payload)
{
    if (IsPosted())
        return NX_E_FAIL;
    mPayload = payload;
    return NX_OK;
}

} // namespace NX
