#include "Notification/NotificationClient.h"

#include "Include/Assert.h"
#include "Notification/NotificationCenterManager.h"
#include "Notification/NotificationDistributor.h"

namespace NX {

static const char* const kClientUnit = "Notification/NotificationClient";

LNotificationClient::LNotificationClient() = default;

LNotificationClient::~LNotificationClient() = default;

NotificationHandlerResultCode
LNotificationClient::HandleNotification(const RCPtr<LNotificationDistributor>&,
                                        const ConstRCPtr<LNotification>&)
{
    return 0;
}

const char*
LNotificationClient::RegisterNotification(const RCPtr<LNotificationDistributor>& distributor,
                                          const char* name, int flags)
{
    if (!distributor) {
        ReportAssertion(kClientUnit, 24);
        return nullptr;
    }
    const char* id = name && name[0] ? GetNotificationID(name) : nullptr;
    if (!id) {
        ReportAssertion(kClientUnit, 29);
        return nullptr;
    }
    const NXRESULT result = distributor->AddClient(RCPtr<LNotificationReceiver>(this), id, flags);
    NX_ASSERT(result >= 0, kClientUnit, 33);
    MutexLocker lock(mFieldsMutex);
    if (result == NX_OK) {
        AdjustContainedRefCount(1);
        ++mRegistrationCount;
    }
    if (mDistributors.Find(distributor.Get()) < 0)
        mDistributors.Add(distributor.Get());
    return id;
}

const char* LNotificationClient::RegisterNotification(const String& centerName, const char* name,
                                                      int flags)
{
    RCPtr<LNotificationDistributor> center(
        LNotificationCenterManager::GetInstance()->GetCenter(centerName));
    return RegisterNotification(center, name, flags);
}

NXRESULT LNotificationClient::UnregisterNotification(const String& centerName, const char* id)
{
    RCPtr<LNotificationDistributor> center(
        LNotificationCenterManager::GetInstance()->FindCenter(centerName));
    return UnregisterNotification(center, id);
}

NXRESULT
LNotificationClient::UnregisterNotification(const RCPtr<LNotificationDistributor>& distributor,
                                            const char* id)
{
    if (GetRegistrationCount() == 0)
        return 1;
    if (!distributor) {
        ReportAssertion(kClientUnit, 65);
        return NX_E_OUT_OF_RANGE;
    }
    if (!id) {
        ReportAssertion(kClientUnit, 69);
        return NX_E_OUT_OF_RANGE;
    }
    RCPtr<LNotificationClient> self(this);
    // The registration's reference is counted out before it is released.
    AdjustContainedRefCount(-1);
    const NXRESULT result = distributor->RemoveClient(RCPtr<LNotificationReceiver>(this), id);
    if (result != NX_OK) {
        AdjustContainedRefCount(1);
        return result;
    }
    const bool stillRegistered = distributor->HasClient(this);
    MutexLocker lock(mFieldsMutex);
    --mRegistrationCount;
    if (!stillRegistered) {
        const int index = mDistributors.Find(distributor.Get());
        if (index >= 0)
            mDistributors.RemoveRange(index, 1);
    }
    return result;
}

int LNotificationClient::UnregisterAll()
{
    int count;
    Array<LNotificationDistributor*> distributors;
    {
        MutexLocker lock(mFieldsMutex);
        count = mRegistrationCount;
        if (count <= 0)
            return 0;
        distributors = mDistributors;
        mDistributors.RemoveAll();
        mRegistrationCount = 0;
    }
    AdjustContainedRefCount(-count);
    RCPtr<LNotificationReceiver> self(this);
    int removed = 0;
    for (int i = distributors.GetCount() - 1; i >= 0; --i) {
        const NXRESULT r = distributors[i]->RemoveClientFromAll(self);
        if (r > 0)
            removed += r;
    }
    NX_ASSERT(removed == count, kClientUnit, 116);
    return removed;
}

NXRESULT LNotificationClient::RemoveContainedReferences()
{
    UnregisterAll();
    return LRefCountedObject::RemoveContainedReferences();
}

int LNotificationClient::GetRegistrationCount() const
{
    MutexLocker lock(mFieldsMutex);
    return mRegistrationCount;
}

Array<LNotificationDistributor*> LNotificationClient::GetDistributors() const
{
    MutexLocker lock(mFieldsMutex);
    return mDistributors;
}

} // namespace NX
