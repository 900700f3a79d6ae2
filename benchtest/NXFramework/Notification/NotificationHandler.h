// LNotificationHandler<T>: the table of one owner object (a control, view, MIDI client, the
// clipboard ...) from (distributor, notification ID) to one of the owner's member functions. The
// owner registers through the table, forwards every notification it receives to Dispatch, and
// erases the entry when it unregisters. A table is used by one thread at a time (the thread that
// delivers to its owner). NotificationHandlerSuspender takes one entry out for a scope.
#pragma once

#include "Include/Assert.h"
#include "Include/Exception.h"
#include "Notification/NotificationClient.h"
#include "Notification/NotificationDistributor.h"
#include "Notification/Receivable.h"

#include <map>

namespace NX {

template <class T>
class LNotificationHandler : public virtual LRefCountedObject
{
public:
    typedef NotificationHandlerResultCode (T::*Member)(const RCPtr<LNotificationDistributor>&,
                                                       const ConstRCPtr<LNotification>&);

    explicit LNotificationHandler(T* owner) : mOwner(owner) {}
    ~LNotificationHandler() override { mOwner = nullptr; }

    // Registers the owner at the distributor for the name and binds member to the pair (an
    // existing binding keeps its member; the registration's flags are updated all the same).
    // NX_E_OUT_OF_RANGE without a distributor, NX_E_FAIL when the registration fails.
    NXRESULT AddHandler(Member member, const RCPtr<LNotificationDistributor>& distributor,
                        const char* name, int flags = 0)
    {
        if (!distributor)
            return NX_E_OUT_OF_RANGE;
        const char* id = static_cast<LNotificationClient*>(mOwner)->RegisterNotification(
            distributor, name, flags);
        if (!id)
            return NX_E_FAIL;
        mHandlers.insert(std::make_pair(Receivable(distributor.Get(), id), member));
        return NX_OK;
    }
    // Binds member to notifications of the name handed straight to the owner (no distributor).
    NXRESULT AddHandler(Member member, const char* name)
    {
        const char* id = name && name[0] ? GetNotificationID(name) : nullptr;
        if (!id)
            return NX_E_FAIL;
        mHandlers.insert(std::make_pair(Receivable(nullptr, id), member));
        return NX_OK;
    }
    // The owner's unregistration result, or NX_E_FAIL when no binding existed.
    NXRESULT RemoveHandler(const RCPtr<LNotificationDistributor>& distributor, const char* name)
    {
        const char* id = name && name[0] ? GetNotificationID(name) : nullptr;
        NXRESULT result = NX_OK;
        if (distributor)
            result = static_cast<LNotificationClient*>(mOwner)
                         ->LNotificationClient::UnregisterNotification(distributor, id);
        if (!EraseHandler(distributor.Get(), id))
            return NX_E_FAIL;
        return result;
    }
    bool EraseHandler(LNotificationDistributor* distributor, const char* name)
    {
        auto it = mHandlers.find(Receivable(distributor, name));
        if (it == mHandlers.end())
            return false;
        mHandlers.erase(it);
        return true;
    }
    // The bound member and the registration's flags; NX_E_FAIL when there is no binding or no
    // registration.
    NXRESULT GetHandler(const RCPtr<LNotificationDistributor>& distributor, const char* name,
                        Member& member, int& flags)
    {
        const Receivable key(distributor.Get(), name);
        auto it = mHandlers.find(key);
        if (it == mHandlers.end())
            return NX_E_FAIL;
        NX_ASSERT(it->first == key, "Notification/NotificationHandler", 181);
        member = it->second;
        if (!distributor) {
            flags = 0;
            return NX_OK;
        }
        return distributor->GetClientFlags(mOwner, key.NotificationID, flags);
    }
    // The bound member's result, or 0 when nothing is bound.
    NotificationHandlerResultCode Dispatch(const RCPtr<LNotificationDistributor>& distributor,
                                           const ConstRCPtr<LNotification>& notification)
    {
        if (!notification || !mOwner)
            return 0;
        const Receivable key(distributor.Get(), notification->GetID());
        auto it = mHandlers.find(key);
        if (it == mHandlers.end())
            return 0;
        NX_ASSERT(it->first == key, "Notification/NotificationHandler", 92);
        return (mOwner->*(it->second))(distributor, notification);
    }
    bool HasHandler(LNotificationDistributor* distributor, const char* name) const
    {
        return mHandlers.find(Receivable(distributor, name)) != mHandlers.end();
    }
    T* GetOwner() const { return mOwner; }

private:
    T* mOwner;
    std::map<Receivable, Member> mHandlers;
};

// Takes the entry of (distributor, name) out of a handler table for its scope and puts it back,
// with the same member and registration flags, when it ends. Failures throw
// FailedResultException.
template <class T>
class NotificationHandlerSuspender
{
public:
    NotificationHandlerSuspender(const RCPtr<LNotificationHandler<T>>& handler,
                                 const RCPtr<LNotificationDistributor>& distributor,
                                 const char* name)
        : mHandler(handler), mDistributor(distributor), mNotificationID(GetNotificationID(name))
    {
        NXRESULT rc = mHandler->GetHandler(mDistributor, mNotificationID, mMember, mFlags);
        if (rc < 0)
            Fail(rc, 247);
        rc = mHandler->RemoveHandler(mDistributor, mNotificationID);
        if (rc < 0)
            Fail(rc, 248);
    }
    NotificationHandlerSuspender(const NotificationHandlerSuspender&) = delete;
    NotificationHandlerSuspender& operator=(const NotificationHandlerSuspender&) = delete;
    ~NotificationHandlerSuspender() noexcept(false)
    {
        const NXRESULT rc =
            mDistributor ? mHandler->AddHandler(mMember, mDistributor, mNotificationID, mFlags)
                         : mHandler->AddHandler(mMember, mNotificationID);
        if (rc < 0 && !std::uncaught_exceptions())
            Fail(rc, 253);
    }

private:
    [[noreturn]] static void Fail(NXRESULT rc, int line)
    {
        ThrowException<FailedResultException>(FormatResultCode(rc),
                                              "_Build/../Notification/NotificationHandler", line);
    }

    RCPtr<LNotificationHandler<T>> mHandler;
    RCPtr<LNotificationDistributor> mDistributor;
    const char* mNotificationID;
    int mFlags = 0;
    typename LNotificationHandler<T>::Member mMember = nullptr;
};

} // namespace NX
