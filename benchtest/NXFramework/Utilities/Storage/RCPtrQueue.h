// RCPtrQueue<T>: a first-in first-out ring of RCPtr<T> over an RCPtrArray of slots. One slot always
// stays free; a full ring doubles its slots, so a queue never refuses an item and posting costs
// the same however many items wait. The ring operations lock the guard mutex when the owner set
// one (a ring without guard takes no lock).
#pragma once

#include "Include/Assert.h"
#include "Include/Exception.h"
#include "Utilities/Storage/RCPtrArray.h"
#include "Utilities/Threading/Mutex.h"

namespace NX {

template <class T, uint32_t Grow = 256, uint32_t Shrink = 256>
class RCPtrQueue
{
public:
    explicit RCPtrQueue(int slots = 256) : mSlots(slots, slots) {}

    void SetGuard(Mutex* guard) { mGuard = guard; }
    Mutex* GetGuard() const { return mGuard; }

    // Appends item; 0.
    NXRESULT Enqueue(const RCPtr<T>& item)
    {
        MutexLocker lock(mGuard);
        if (mSlots.GetCount() == 0) {
            mSlots.SetCount(2);
            mHead = mTail = 0;
        }
        if (IsFullLocked())
            GrowLocked();
        mSlots[static_cast<int>(mTail)] = item;
        mTail = (mTail + 1) % static_cast<uint32_t>(mSlots.GetCount());
        return NX_OK;
    }

    // The oldest item; throws the runtime error "RCPtrQueue : Line 104" when the queue is empty.
    RCPtr<T> Dequeue()
    {
        MutexLocker lock(mGuard);
        if (CountLocked() == 0)
            ThrowException<std::runtime_error>("", "_Build/../Utilities/Storage/RCPtrQueue", 104);
        RCPtr<T> item;
        std::swap(item, mSlots[static_cast<int>(mHead)]);
        mHead = (mHead + 1) % static_cast<uint32_t>(mSlots.GetCount());
        return item;
    }

    int GetCount() const
    {
        MutexLocker lock(mGuard);
        return CountLocked();
    }
    bool IsFull() const
    {
        MutexLocker lock(mGuard);
        return IsFullLocked();
    }
    int GetSlotCount() const
    {
        MutexLocker lock(mGuard);
        return mSlots.GetCount();
    }

private:
    int CountLocked() const
    {
        const int size = mSlots.GetCount();
        if (size == 0)
            return 0;
        int n = static_cast<int>(mTail) - static_cast<int>(mHead);
        if (n < 0)
            n += size;
        return n;
    }
    bool IsFullLocked() const { return mSlots.GetCount() == CountLocked() + 1; }

    // Doubles the ring: as many null slots as it has are opened at the head (the items from the
    // head on move up), so the free part now lies between tail and head.
    void GrowLocked()
    {
        const uint32_t size = static_cast<uint32_t>(mSlots.GetCount());
        const bool looksFull = mTail + 1 == mHead || (mHead == 0 && mTail == size - 1);
        NX_ASSERT(looksFull, "_Build/../Utilities/Storage/RCPtrQueue", 77);
        if (mTail > mHead) {
            NX_ASSERT(mTail == size - 1, "_Build/../Utilities/Storage/RCPtrQueue", 80);
            mTail += size;
        }
        mSlots.InsertRange(static_cast<int>(mHead), static_cast<int>(size));
        mHead += size;
        mHead %= static_cast<uint32_t>(mSlots.GetCount());
        mTail %= static_cast<uint32_t>(mSlots.GetCount());
        NX_ASSERT(!IsFullLocked(), "_Build/../Utilities/Storage/RCPtrQueue", 86);
    }

    RCPtrArray<T, Grow, Shrink> mSlots;
    uint32_t mTail = 0;
    uint32_t mHead = 0;
    Mutex* mGuard = nullptr;
};

} // namespace NX
