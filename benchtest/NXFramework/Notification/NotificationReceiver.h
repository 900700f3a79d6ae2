// LNotificationReceiver: what a distributor delivers notifications to (LNotificationClient, and the
// posting receiver of a notification queue).
#pragma once

#include "Notification/Notification.h"

namespace NX {

class LNotificationDistributor;

class LNotificationReceiver : public virtual LRefCountedObject
{
public:
    // Called for every notification the receiver registered for (the sender may be null for a
    // notification handed straight to the receiver). Its result is the handler's.
    virtual NotificationHandlerResultCode
    HandleNotification(const RCPtr<LNotificationDistributor>& distributor,
                       const ConstRCPtr<LNotification>& notification) = 0;
    // Ends the receiver's registration with the distributor for one notification ID (a
    // distributor that drops all its clients asks each of them so).
    virtual NXRESULT UnregisterNotification(const RCPtr<LNotificationDistributor>& distributor,
                                            const char* id) = 0;

protected:
    ~LNotificationReceiver() override = default;
};

} // namespace NX
