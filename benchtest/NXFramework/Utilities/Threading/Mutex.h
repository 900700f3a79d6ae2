// Mutex: a recursive POSIX mutex (the thread holding it may lock it again, and unlocks it as
// often); MutexLocker locks one for its scope (a null mutex is not locked).
#pragma once

#include <pthread.h>

namespace NX {

class Mutex
{
public:
    Mutex()
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&mMutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    virtual ~Mutex() { pthread_mutex_destroy(&mMutex); }

    void Lock() { pthread_mutex_lock(&mMutex); }
    void Unlock() { pthread_mutex_unlock(&mMutex); }
    bool TryLock() { return pthread_mutex_trylock(&mMutex) == 0; }
    // std::lock_guard compatibility.
    void lock() { Lock(); }
    void unlock() { Unlock(); }

private:
    pthread_mutex_t mMutex;
};

class MutexLocker
{
public:
    explicit MutexLocker(Mutex* mutex) : mMutex(mutex)
    {
        if (mMutex)
            mMutex->Lock();
    }
    explicit MutexLocker(Mutex& mutex) : MutexLocker(&mutex) {}
    MutexLocker(const MutexLocker&) = delete;
    MutexLocker& operator=(const MutexLocker&) = delete;
    ~MutexLocker()
    {
        if (mMutex)
            mMutex->Unlock();
    }

private:
    Mutex* mMutex;
};

} // namespace NX
