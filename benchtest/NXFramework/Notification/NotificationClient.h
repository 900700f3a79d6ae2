// LNotificationClient: the receiver base of every object that listens (controls, the application
// object, the clipboard, test views). It registers with distributors per notification ID and
// remembers its registrations, so that they are undone when it goes: each registration holds a
// reference to the client counted as contained, so the last outside release of a client
// unregisters it everywhere. Registration and unregistration may be called from any thread; one
// client is normally driven by one thread.
#pragma once

#include "Notification/NotificationReceiver.h"
#include "Utilities/Storage/NXArray.h"
#include "Utilities/Threading/Mutex.h"

namespace NX {

class LNotificationClient : public LNotificationReceiver
{
public:
    LNotificationClient();
    ~LNotificationClient() override;

    // Does nothing: 0 (not handled).
    NotificationHandlerResultCode
    HandleNotification(const RCPtr<LNotificationDistributor>& distributor,
                       const ConstRCPtr<LNotification>& notification) override;
    // 0 removed, 1 not registered (or no registrations at all), NX_E_OUT_OF_RANGE for a null
    // distributor or ID.
    NXRESULT UnregisterNotification(const RCPtr<LNotificationDistributor>& distributor,
                                    const char* id) override;
    // UnregisterAll, then the base check.
    NXRESULT RemoveContainedReferences() override;

    // Registers with the distributor for the name's ID (flags bit 0: posted notifications only;
    // a second registration updates the flags). Returns the ID, or null on failure.
    const char* RegisterNotification(const RCPtr<LNotificationDistributor>& distributor,
                                     const char* name, int flags = 0);
    // The same at the notification center of that name (created when needed).
    const char* RegisterNotification(const String& centerName, const char* name, int flags = 0);
    // The same at the center of that name when it exists (never creates one).
    NXRESULT UnregisterNotification(const String& centerName, const char* id);
    // Ends every registration; returns how many were removed.
    int UnregisterAll();

    int GetRegistrationCount() const;
    Array<LNotificationDistributor*> GetDistributors() const;

private:
    mutable Mutex mFieldsMutex;
    int mRegistrationCount = 0;
    Array<LNotificationDistributor*> mDistributors;
};

} // namespace NX
