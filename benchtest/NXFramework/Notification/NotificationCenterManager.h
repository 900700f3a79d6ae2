// LNotificationCenterManager: owns the notification centers by name, makes them on first use and
// processes all their queues in one call (last made first). One process-wide manager, made by the
// first GetInstance and released by the application object when it ends. The list of centers is
// guarded, so centers may be looked up and made on any thread.
#pragma once

#include "Notification/NotificationCenter.h"

namespace NX {

class LNotificationCenterManager : public virtual LRefCountedObject
{
public:
    LNotificationCenterManager();
    ~LNotificationCenterManager() override;

    // The process-wide manager, made on first use.
    static RCPtr<LNotificationCenterManager> GetInstance();
    // Whether the process-wide manager exists now.
    static bool HasInstance();
    // Forgets the process-wide manager (the application object's destructor); it goes when
    // nothing else holds it.
    static void ReleaseInstance();

    // The center of that name, made when missing; null (with a failed check) for an empty name.
    RCPtr<LNotificationCenter> GetCenter(const String& name);
    // The center of that name (byte for byte), or null.
    RCPtr<LNotificationCenter> FindCenter(const String& name);
    // ProcessQueue of every center, the last made first; true when any still holds notifications.
    bool ProcessAllQueues(bool sendIdle);
    int GetCenterCount();

private:
    Mutex mMutex;
    RCPtrArray<LNotificationCenter, 1, 0> mCenters;
};

} // namespace NX
