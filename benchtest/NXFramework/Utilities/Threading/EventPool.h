// EventPool: up to 64 auto-reset events on one signal word, so that a thread waits for whichever
// member is set first and learns its position. Members exist from construction to destruction;
// each is set by whoever holds it and unsignalled by the pool wait that reports it. Several
// threads may wait at once; each released wait consumes one member's signal.
#pragma once

#include "ObjectBase/AtomicCounter.h"
#include "Utilities/Storage/RCPtrArray.h"
#include "Utilities/Threading/EventData.h"
#include "Utilities/Threading/LEvent.h"

namespace NX {

class EventPool
{
public:
    explicit EventPool(int count);
    EventPool(const EventPool&) = delete;
    EventPool& operator=(const EventPool&) = delete;
    virtual ~EventPool();

    // The position of the member that released the wait (the lowest when several are set), 258
    // after the time-out, 0xFFFFFFFF for an empty pool.
    uint32_t Wait(uint32_t timeoutMs);
    void Set(int position);
    // The member at a position, to hand to whoever will set it.
    const RCPtr<LEvent>& GetEvent(int position) const;
    int GetCount() const;

private:
    RCPtrArray<LEvent, 1, 0> mEvents;
    AtomicCounter mWaiters;
    RCPtr<LEventData> mWord;
    uint64_t mMask = 0;
};

} // namespace NX
