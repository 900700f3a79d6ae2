#include "Utilities/Threading/Event.h"

#include <sched.h>

namespace NX {

Event::Event(int mode) : mWord(new LEventData), mMask(1), mMode(mode) {}

Event::Event(const RCPtr<LEventData>& word, int index)
    : mWord(word), mMask(uint64_t(1) << index), mMode(1)
{}

Event::~Event()
{
    while (mWaiters.Get() != 0) {
        Set();
        sched_yield();
    }
}

int Event::Set()
{
    return mWord->SetBits(mMask);
}

int Event::Reset()
{
    return mWord->ClearBits(mMask);
}

uint32_t Event::Wait(uint32_t timeoutMs)
{
    mWaiters.Increment();
    const RCPtr<LEventData> word = mWord;
    const uint32_t result = word->WaitBits(mMask, mMode, timeoutMs);
    mWaiters.Decrement();
    return result;
}

void Event::Detach()
{
    RCPtr<LEventData> old = mWord;
    old->Lock();
    mMask = 0;
    mWord = new LEventData;
    mMask = 1;
    old->Unlock();
}

} // namespace NX
