// LEventPoolEx: a growable event pool served by a thread of its own that calls a callback with
// the member that was set. Member 0 is the pool's control event; AddEvent and RemoveEvent hand
// their request to the pool's thread and wait until it is done (one request at a time, never from
// the callback). The member set is shared with the thread.
#pragma once

#include "Utilities/Threading/EventPool.h"
#include "Utilities/Threading/ThreadOwnerBase.h"

#include <atomic>
#include <memory>

namespace NX {

class LEventPoolEx : public virtual LRefCountedObject, public ThreadOwnerBase
{
public:
    typedef void (*Callback)(void* context, const RCPtr<LEvent>& member);

    LEventPoolEx(Callback callback, void* context);
    ~LEventPoolEx() override;

    // A new member; null when the pool already has 64 members.
    RCPtr<LEvent> AddEvent();
    // 0; NX_E_OUT_OF_RANGE for a member that is not in the pool and for the control event.
    NXRESULT RemoveEvent(const RCPtr<LEvent>& member);
    int GetCount() const;

protected:
    int ThreadMain() override;
    void RequestStop() override;

private:
    struct MemberSet
    {
        RCPtrArray<LEvent, 1, 0> events;
        Callback callback;
        void* context;
        std::atomic<int> pending{-1};
        AtomicCounter waiters;
        RCPtr<LEventData> word;
        uint64_t mask = 1;
        Mutex mutex;
    };

    std::shared_ptr<MemberSet> mMembers;
};

} // namespace NX
