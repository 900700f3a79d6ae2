// LNotificationDistributor: an object that sends notifications (controls, root windows,
// notification centers, MIDI interfaces, test modules). Receivers register with it per
// notification ID; SendNotification delivers at once, on the sending thread, from the newest
// registration to the oldest, with no notification lock held while a receiver runs. Each
// delivery keeps its own cursor, so removals during a delivery (from a handler, a nested send or
// another thread) never cut another delivery short. Every registration holds a reference to the
// distributor itself (contained), and a distributor with registrations is kept in a process-wide
// registry. The pools are guarded by the distributor's recursive mutex (distributor before
// pool); any thread may register, unregister and send.
#pragma once

#include "Notification/NotificationReceiver.h"
#include "Utilities/Storage/RCPtrArray.h"
#include "Utilities/Threading/Mutex.h"

#include <vector>

namespace NX {

class LNotificationDistributor : public virtual LRefCountedObject
{
public:
    // One registration: the receiver (a strong reference), its flags, and, for a posted-only
    // registration (flags bit 0), the notification pending for it from the posting queue.
    class LNotificationRegisteredClientInfo : public virtual LRefCountedObject
    {
    public:
        LNotificationRegisteredClientInfo(const RCPtr<LNotificationReceiver>& receiver, int flags)
            : mReceiver(receiver), mFlags(flags)
        {}
        RCPtr<LNotificationReceiver> mReceiver;
        RCPtr<LNotification> mPending;
        int mFlags;
    };

    // The registrations for one ID, newest last.
    class LNotificationClientPool : public virtual LRefCountedObject
    {
    public:
        explicit LNotificationClientPool(const char* id) : mID(id) {}

        // 0 new registration; an existing one keeps its place and takes the flags.
        NXRESULT AddClient(const RCPtr<LNotificationReceiver>& receiver, int flags);
        // 0 removed, 1 not registered.
        NXRESULT RemoveClient(const LNotificationReceiver* receiver);
        int FindClient(const LNotificationReceiver* receiver);
        // 1 when the pool is empty, else 0 after every registration was offered the notification.
        NXRESULT DeliverToAll(const RCPtr<LNotificationDistributor>& sender,
                              const ConstRCPtr<LNotification>& notification);
        // Delivers to registration index; returns the index to continue from (index, lowered by
        // the registrations below it that went away during the call).
        int DeliverToClient(const RCPtr<LNotificationDistributor>& sender, int index,
                            const ConstRCPtr<LNotification>& notification);
        int GetCount();
        RCPtr<LNotificationRegisteredClientInfo> GetRegistration(int index);
        // Makes notification the pending one of every posted-only registration.
        void SetPending(const RCPtr<LNotification>& notification);
        const char* GetID() const { return mID; }
        int GetFlagUnion() const { return mFlagUnion; }

    private:
        struct Cursor
        {
            int index;
        };

        int mFlagUnion = 0;
        const char* mID;
        RCPtrArray<LNotificationRegisteredClientInfo, 1, 0> mRegistrations;
        std::vector<Cursor*> mCursors;
        Mutex mMutex;
    };

    LNotificationDistributor();
    ~LNotificationDistributor() override;

    // 0 new registration; 1 existing one (flags updated) or name without ID; NX_E_OUT_OF_RANGE
    // for a null receiver.
    NXRESULT AddClient(const RCPtr<LNotificationReceiver>& receiver, const char* name, int flags);
    // 0 removed; 1 not registered; NX_E_OUT_OF_RANGE for a null receiver or a name without ID.
    NXRESULT RemoveClient(const RCPtr<LNotificationReceiver>& receiver, const char* name);
    // The number of registrations removed; NX_E_OUT_OF_RANGE for a null receiver.
    NXRESULT RemoveClientFromAll(const RCPtr<LNotificationReceiver>& receiver);
    bool HasClient(const LNotificationReceiver* receiver);
    // 0 and the flags; NX_E_FAIL when not registered or the name has no ID.
    NXRESULT GetClientFlags(const LNotificationReceiver* receiver, const char* name, int& flags);
    RCPtr<LNotificationClientPool> FindClientPool(const char* id);
    // 0 delivered; 1 nobody registered for its ID; NX_E_OUT_OF_RANGE for null.
    NXRESULT SendNotification(const ConstRCPtr<LNotification>& notification);
    // Asks every registered receiver to unregister itself; 0.
    NXRESULT UnregisterAllClients();

    int GetRegistrationCount();
    // The distributors that have registrations (process-wide).
    static int GetActiveDistributorCount();
    static bool IsActive(const LNotificationDistributor* distributor);

private:
    Mutex mPoolMutex;
    RCPtrArray<LNotificationClientPool, 1, 0> mClientPools;
    int mRegistrationCount = 0;
};

} // namespace NX
