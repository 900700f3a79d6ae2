// LNotificationCenter: a named object that is a distributor and a queue at once: notifications
// posted to it are delivered, at its next ProcessQueue, to the clients registered with it. The
// center named "application" carries the application-wide notifications ("NID_APP_EXIT_REQ").
// Centers are made and kept by LNotificationCenterManager. Posting works from any thread.
#pragma once

#include "Notification/NotificationDistributor.h"
#include "Notification/NotificationQueue.h"
#include "Utilities/Storage/StringT.h"

namespace NX {

class LNotificationCenter : public LNotificationDistributor, public LNotificationQueue
{
public:
    explicit LNotificationCenter(const String& name);
    ~LNotificationCenter() override;

    // A center attached to itself as its queue's distributor.
    static RCPtr<LNotificationCenter> CreateCenter(const String& name);

    // Unregisters every client, detaches the queue, then the base check.
    NXRESULT RemoveContainedReferences() override;

    const String& GetName() const { return mName; }

private:
    String mName;
};

// Posting to a center: the result of PostNotification, or NX_E_OUT_OF_RANGE for a null center or
// a name that makes no notification. The named forms look the center up by name (created when
// needed; the "application" center for an empty name).
NXRESULT PostToCenter(const RCPtr<LNotification>& notification,
                      const RCPtr<LNotificationCenter>& center);
NXRESULT PostToCenter(const char* name, const RCPtr<LRefCountedObject>& payload,
                      const RCPtr<LNotificationCenter>& center);
NXRESULT PostToNamedCenter(const RCPtr<LNotification>& notification, const String& centerName);
NXRESULT PostToNamedCenter(const char* name, const RCPtr<LRefCountedObject>& payload,
                           const String& centerName);

} // namespace NX
