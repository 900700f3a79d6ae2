#include "Notification/NotificationCenterManager.h"

#include "Include/Assert.h"

namespace NX {

namespace {

struct ManagerInstance
{
    Mutex mutex;
    RCPtr<LNotificationCenterManager> manager;
};

ManagerInstance& Instance()
{
    static ManagerInstance* instance = new ManagerInstance;
    return *instance;
}

} // namespace

LNotificationCenterManager::LNotificationCenterManager() = default;

LNotificationCenterManager::~LNotificationCenterManager() = default;

RCPtr<LNotificationCenterManager> LNotificationCenterManager::GetInstance()
{
    ManagerInstance& instance = Instance();
    MutexLocker lock(instance.mutex);
    if (!instance.manager)
        instance.manager = new LNotificationCenterManager;
    return instance.manager;
}

bool LNotificationCenterManager::HasInstance()
{
    ManagerInstance& instance = Instance();
    MutexLocker lock(instance.mutex);
    return bool(instance.manager);
}

void LNotificationCenterManager::ReleaseInstance()
{
    RCPtr<LNotificationCenterManager> released;
    {
        ManagerInstance& instance = Instance();
        MutexLocker lock(instance.mutex);
        std::swap(released, instance.manager);
    }
}

RCPtr<LNotificationCenter> LNotificationCenterManager::FindCenter(const String& name)
{
    MutexLocker lock(mMutex);
    for (int i = 0; i < mCenters.GetCount(); ++i)
        if (mCenters[i]->GetName() == name)
            return mCenters[i];
    return RCPtr<LNotificationCenter>();
}

RCPtr<LNotificationCenter> LNotificationCenterManager::GetCenter(const String& name)
{
    if (name.IsEmpty()) {
        ReportAssertion("Notification/NotificationCenter", 153);
        return RCPtr<LNotificationCenter>();
    }
    MutexLocker lock(mMutex);
    RCPtr<LNotificationCenter> center = FindCenter(name);
    if (center)
        return center;
    center = LNotificationCenter::CreateCenter(name);
    mCenters.Add(center);
    return center;
}

bool LNotificationCenterManager::ProcessAllQueues(bool sendIdle)
{
    RCPtrArray<LNotificationCenter, 1, 0> centers;
    {
        MutexLocker lock(mMutex);
        centers.Assign(mCenters);
    }
    bool more = false;
    for (int i = centers.GetCount() - 1; i >= 0; --i)
        more = centers[i]->ProcessQueue(sendIdle) || more;
    return more;
}

int LNotificationCenterManager::GetCenterCount()
{
    MutexLocker lock(mMutex);
    return mCenters.GetCount();
}

} // namespace NX
