#include "Utilities/Threading/EventData.h"

#include "Include/Assert.h"

#include <cerrno>
#include <ctime>

namespace NX {

LEventData::LEventData()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mLock, &attributes);
    pthread_mutexattr_destroy(&attributes);
    pthread_cond_init(&mChanged, nullptr);
}

LEventData::~LEventData()
{
    pthread_cond_destroy(&mChanged);
    pthread_mutex_destroy(&mLock);
}

timespec LEventData::Deadline(uint32_t timeoutMs)
{
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    while (deadline.tv_nsec > 999999999L) {
        deadline.tv_nsec -= 1000000000L;
        ++deadline.tv_sec;
    }
    return deadline;
}

int LEventData::SetBits(uint64_t bits)
{
    if (bits == 0)
        return 0;
    pthread_mutex_lock(&mLock);
    mSignalled |= bits;
    pthread_cond_signal(&mChanged);
    pthread_mutex_unlock(&mLock);
    return 1;
}

int LEventData::ClearBits(uint64_t bits)
{
    if (bits == 0)
        return 0;
    pthread_mutex_lock(&mLock);
    mSignalled &= ~bits;
    pthread_cond_signal(&mChanged);
    pthread_mutex_unlock(&mLock);
    return 1;
}

void LEventData::Lock()
{
    pthread_mutex_lock(&mLock);
}

void LEventData::Unlock()
{
    pthread_mutex_unlock(&mLock);
}

uint64_t LEventData::GetSignalled()
{
    pthread_mutex_lock(&mLock);
    const uint64_t signalled = mSignalled;
    pthread_mutex_unlock(&mLock);
    return signalled;
}

bool LEventData::Released(uint64_t bits, int mode) const
{
    if (mode == 2)
        return (mSignalled & bits) != 0;
    return (mSignalled & bits) == bits;
}

uint32_t LEventData::WaitBits(uint64_t bits, int mode, uint32_t timeoutMs)
{
    if (bits == 0)
        return kNothingToWaitFor;
    pthread_mutex_lock(&mLock);
    if (!Released(bits, mode)) {
        const timespec deadline = Deadline(timeoutMs);
        while (!Released(bits, mode)) {
            const int error = pthread_cond_timedwait(&mChanged, &mLock, &deadline);
            if (error != 0) {
                pthread_mutex_unlock(&mLock);
                if (error == EINVAL)
                    ReportAssertion("Utilities/Threading/EventData", 154);
                return kTimedOut;
            }
        }
    }
    uint32_t result = 0;
    if (mode == 1 || mode == 3) {
        mSignalled &= ~bits;
    } else if (mode == 2) {
        NX_ASSERT(mSignalled != 0, "Utilities/Threading/EventData", 140);
        for (uint32_t n = 0; n < 64; ++n)
            if (mSignalled & (uint64_t(1) << n)) {
                mSignalled &= ~(uint64_t(1) << n);
                result = n;
                break;
            }
    }
    pthread_mutex_unlock(&mLock);
    return result;
}

} // namespace NX
