#include "Notification/NotificationCenter.h"

#include "Notification/NotificationCenterManager.h"

namespace NX {

LNotificationCenter::LNotificationCenter(const String& name) : mName(name) {}

LNotificationCenter::~LNotificationCenter() = default;

RCPtr<LNotificationCenter> LNotificationCenter::CreateCenter(const String& name)
{
    RCPtr<LNotificationCenter> center(new LNotificationCenter(name));
    center->AttachDistributor(RCPtr<LNotificationDistributor>(center.Get()));
    center->AdjustContainedRefCount(1);
    return center;
}

NXRESULT LNotificationCenter::RemoveContainedReferences()
{
    UnregisterAllClients();
    Detach();
    AdjustContainedRefCount(-1);
    return LRefCountedObject::RemoveContainedReferences();
}

NXRESULT PostToCenter(const RCPtr<LNotification>& notification,
                      const RCPtr<LNotificationCenter>& center)
{
    if (!center || !notification)
        return NX_E_OUT_OF_RANGE;
    return center->PostNotification(notification);
}

NXRESULT PostToCenter(const char* name, const RCPtr<LRefCountedObject>& payload,
                      const RCPtr<LNotificationCenter>& center)
{
    if (!center)
        return NX_E_OUT_OF_RANGE;
    return PostToCenter(LNotification::Create(name, payload), center);
}

static RCPtr<LNotificationCenter> NamedCenter(const String& centerName)
{
    return LNotificationCenterManager::GetInstance()->GetCenter(
        centerName.IsEmpty() ? String("application") : centerName);
}

NXRESULT PostToNamedCenter(const RCPtr<LNotification>& notification, const String& centerName)
{
    return PostToCenter(notification, NamedCenter(centerName));
}

NXRESULT PostToNamedCenter(const char* name, const RCPtr<LRefCountedObject>& payload,
                           const String& centerName)
{
    return PostToCenter(name, payload, NamedCenter(centerName));
}

} // namespace NX
