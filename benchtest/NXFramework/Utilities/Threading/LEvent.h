// LEvent: the reference-counted form of Event, shared through RCPtr (completion events of the
// threaders, the members of event pools).
#pragma once

#include "Utilities/Threading/Event.h"

namespace NX {

class LEvent : public virtual LRefCountedObject
{
public:
    // An event with its own word: auto reset when the flag is true, else manual reset.
    explicit LEvent(bool autoReset = true) : mEvent(autoReset ? 1 : 0) {}
    // An auto-reset event on a shared word with the bit of an index.
    LEvent(const RCPtr<LEventData>& word, int index) : mEvent(word, index) {}
    ~LEvent() override = default;

    int Set() { return mEvent.Set(); }
    int Reset() { return mEvent.Reset(); }
    uint32_t Wait(uint32_t timeoutMs) { return mEvent.Wait(timeoutMs); }
    const void* GetHandle() const { return mEvent.GetHandle(); }
    void SetMask(uint64_t mask) { mEvent.SetMask(mask); }
    int GetWaiterCount() const { return mEvent.GetWaiterCount(); }
    bool HasWaiters() const { return GetWaiterCount() != 0; }
    void Detach() { mEvent.Detach(); }
    Event& GetEvent() { return mEvent; }

private:
    Event mEvent;
};

} // namespace NX
