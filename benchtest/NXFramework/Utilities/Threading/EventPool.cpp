#include "Utilities/Threading/EventPool.h"

namespace NX {

EventPool::EventPool(int count) : mWord(new LEventData)
{
    mEvents.SetCount(count);
    for (int n = 0; n < count && n < 64; ++n) {
        mEvents[n] = new LEvent(mWord, n);
        mMask |= uint64_t(1) << n;
    }
}

EventPool::~EventPool()
{
    mEvents.SetCount(0);
}

uint32_t EventPool::Wait(uint32_t timeoutMs)
{
    mWaiters.Increment();
    const uint32_t result = mWord->WaitBits(mMask, 2, timeoutMs);
    mWaiters.Decrement();
    return result;
}

void EventPool::Set(int position)
{
    if (static_cast<uint32_t>(position) < static_cast<uint32_t>(mEvents.GetCount()))
        mEvents[position]->Set();
}

const RCPtr<LEvent>& EventPool::GetEvent(int position) const
{
    return mEvents[position];
}

int EventPool::GetCount() const
{
    return mEvents.GetCount();
}

} // namespace NX
