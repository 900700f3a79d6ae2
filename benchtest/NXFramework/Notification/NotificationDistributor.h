// LNotificationDistributor: an object that sends notifications (controls, root windows,
// notification centers, MIDI interfaces, test modules). Receivers register with it per
// notification ID; SendNotification delivers at once, on the sending thread, from the newest
// registration to the oldest, with no notification lock held while a receiver runs. Each
// delivery walks the registrations as they were when it started (the list is copied on write
// while a delivery uses it), skipping those removed meanwhile, so removals during a delivery
// (from a handler, a nested send or another thread) never cut another delivery short. Every
// registration holds a reference to the distributor itself (contained), and a distributor with
// registrations is kept in a process-wide registry. One recursive mutex of the distributor
// guards it and its pools; any thread may register, unregister and send.
#pragma once

#include "Notification/NotificationReceiver.h"
#include "Utilities/Storage/RCPtrArray.h"
#include "Utilities/Threading/Mutex.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace NX {

class LNotificationDistributor : public virtual LRefCountedObject
{
public:
    class LNotificationClientPool;

    // One registration: the receiver (a strong reference), the distributor (the registration's
    // reference to it, counted as contained while registered), its flags, and, for a posted-only
    // registration (flags bit 0), the notification pending for it from the posting queue. A
    // registration taken out of its pool gives up its receiver as soon as no delivery is calling
    // it (mReceiver becomes null then), and its distributor when no delivery walks it any more.
    class LNotificationRegisteredClientInfo : public virtual LRefCountedObject
    {
    public:
        LNotificationRegisteredClientInfo(const RCPtr<LNotificationReceiver>& receiver,
                                          LNotificationDistributor* sender, int flags)
            : mReceiver(receiver), mSender(sender), mFlags(flags)
        {}
        RCPtr<LNotificationReceiver> mReceiver;
        const RCPtr<LNotificationDistributor> mSender;
        RCPtr<LNotification> mPending;
        std::atomic<int> mFlags;

        bool IsRemoved() const { return (mState.load() & kRemoved) != 0; }

    private:
        friend class LNotificationClientPool;

        // Bit 0: removed from the pool; bit 1: receiver given up; the rest counts the
        // deliveries calling the receiver now.
        static constexpr uint32_t kRemoved = 1;
        static constexpr uint32_t kReleased = 2;
        static constexpr uint32_t kPin = 4;
        std::atomic<uint32_t> mState{0};
    };

    // The registrations for one ID, newest last. Its methods lock the distributor's mutex.
    class LNotificationClientPool : public virtual LRefCountedObject
    {
    public:
        // owner: the distributor whose registrations the pool keeps (each holds a reference).
        LNotificationClientPool(const char* id, std::shared_ptr<Mutex> mutex,
                                LNotificationDistributor* owner)
            : mID(id), mMutex(std::move(mutex)), mOwner(owner),
              mList(std::make_unique<ClientList>())
        {}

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
        int GetFlagUnion() const { return mFlagUnion.load(); }

    private:
        friend class LNotificationDistributor;

        // The registrations as the deliveries walk them. A change while deliveries walk the list
        // makes a new one; the old one stays theirs, and the last of them deletes it. Its
        // counts change under the mutex.
        struct ClientList
        {
            RCPtrArray<LNotificationRegisteredClientInfo, 1, 0> items;
            int walkers = 0;
            bool retired = false;
        };
        // A delivery's hold on the list it walks.
        class ListHold
        {
        public:
            ListHold(LNotificationClientPool& pool, ClientList* list) : mPool(pool), mList(list) {}
            ListHold(const ListHold&) = delete;
            ListHold& operator=(const ListHold&) = delete;
            ~ListHold() { mPool.EndWalk(mList); }
            const ClientList& operator*() const { return *mList; }
            const ClientList* operator->() const { return mList; }

        private:
            LNotificationClientPool& mPool;
            ClientList* mList;
        };

        // Under the mutex: the list a delivery walks, counted.
        ClientList* BeginWalk();
        // Ends a walk (locks the mutex).
        void EndWalk(ClientList* list);
        // Under the mutex: the list, made the pool's own first.
        ClientList& GetWritableList();
        // Under the mutex: the index of the receiver's registration, or -1.
        int FindLocked(const LNotificationReceiver* receiver) const;
        // Walks a list from its newest registration to its oldest (sender null: each
        // registration's distributor).
        void DeliverList(const ClientList& list, const RCPtr<LNotificationDistributor>* sender,
                         const ConstRCPtr<LNotification>& notification);
        // Calls the registration's receiver unless it was removed or, posted-only, the
        // notification is not its pending one. false when it was not called.
        bool Deliver(LNotificationRegisteredClientInfo& info,
                     const RCPtr<LNotificationDistributor>& sender,
                     const ConstRCPtr<LNotification>& notification);
        // Under the mutex: the receiver of a removed registration no delivery is calling (its
        // reference, to be released after the mutex), else null.
        static RCPtr<LNotificationReceiver>
        TakeUnusedReceiver(LNotificationRegisteredClientInfo& info);

        std::atomic<int> mFlagUnion{0};
        const char* mID;
        std::shared_ptr<Mutex> mMutex;
        LNotificationDistributor* mOwner;
        std::unique_ptr<ClientList> mList;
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
    // Under the mutex: the pool of the ID, or null.
    LNotificationClientPool* FindPoolLocked(const char* id) const;

    std::shared_ptr<Mutex> mMutex;
    RCPtrArray<LNotificationClientPool, 1, 0> mClientPools;
    int mRegistrationCount = 0;
};

} // namespace NX
