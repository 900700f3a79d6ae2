// Event: a waitable event, one bit of a signal word (LEventData). Built with its own word (mode 1
// auto reset: the wait that it releases unsignals it; mode 0 manual reset) or on a shared word
// with the bit of an index (auto reset), so that a thread can wait for whichever event of a word
// is set first. Destroying an event releases every thread still waiting on it. Any thread may set,
// reset and wait.
#pragma once

#include "ObjectBase/AtomicCounter.h"
#include "Utilities/Threading/EventData.h"

#include <cstdint>

namespace NX {

class Event
{
public:
    explicit Event(int mode = 1);
    Event(const RCPtr<LEventData>& word, int index);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    virtual ~Event();

    // 1 on success, 0 when the event has no bit.
    int Set();
    int Reset();
    // 0 when released, 258 after the time-out, 0xFFFFFFFF without a bit.
    uint32_t Wait(uint32_t timeoutMs);
    const void* GetHandle() const { return this; }

    int GetWaiterCount() const { return mWaiters.Get(); }
    // Replaces the event's bit (the caller holds the word's lock).
    void SetMask(uint64_t mask) { mMask = mask; }
    uint64_t GetMask() const { return mMask; }
    const RCPtr<LEventData>& GetWord() const { return mWord; }
    // Moves the event to a private word with bit 0 (when it leaves a pool).
    void Detach();
    int GetMode() const { return mMode; }

private:
    mutable AtomicCounter mWaiters;
    RCPtr<LEventData> mWord;
    uint64_t mMask;
    int mMode;
};

// A manual-reset event for request and reply: reset, send the request, test or wait for the
// light; the reply handler sets it.
class TrafficLight : public Event
{
public:
    TrafficLight() : Event(0) {}
    // A wait with time-out 0 that does not consume the signal.
    bool IsSet() { return Wait(0) != LEventData::kTimedOut; }
};

} // namespace NX
