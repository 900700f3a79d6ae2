// LEventData: the signal word of one or more events: a 64-bit mask (bit n set: the event owning
// bit n is signalled) with its mutex and condition variable. A wait for several bits of one word
// is how a thread waits for any one of several events. Results of WaitBits: 0 to 63 (released:
// the bit number in mode 2, else 0), 258 (timed out or failed), 0xFFFFFFFF (nothing to wait for).
// Any thread may set, clear and wait.
#pragma once

#include "ObjectBase/RefCountedObject.h"

#include <cstdint>
#include <pthread.h>

namespace NX {

class LEventData : public virtual LRefCountedObject
{
public:
    static constexpr uint32_t kTimedOut = 258;
    static constexpr uint32_t kNothingToWaitFor = 0xFFFFFFFFu;
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    LEventData();
    ~LEventData() override;

    // 0 for no bits; else ORs them in, wakes one waiter, 1.
    int SetBits(uint64_t bits);
    // 0 for no bits; else removes them, wakes one waiter, 1.
    int ClearBits(uint64_t bits);
    // Mode 0: all bits signalled, nothing cleared; 1 (and 3): all bits, the bits cleared; 2: any
    // bit, the lowest signalled bit of the word cleared and its number returned. Other modes act
    // as 0. The time-out is in milliseconds (0xFFFFFFFF: about 49.7 days).
    uint32_t WaitBits(uint64_t bits, int mode, uint32_t timeoutMs);
    void Lock();
    void Unlock();
    uint64_t GetSignalled();

    // The deadline timeoutMs from now on CLOCK_REALTIME.
    static timespec Deadline(uint32_t timeoutMs);

private:
    bool Released(uint64_t bits, int mode) const;

    pthread_mutex_t mLock;
    pthread_cond_t mChanged;
    uint64_t mSignalled = 0;
};

} // namespace NX
