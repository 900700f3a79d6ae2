// Thread: a POSIX thread with a timed join. It runs entry(argument) once Start is called; Join
// waits at most a time-out. Its state lives in a record shared with the running thread: a thread
// still running when its Thread is destroyed (the 60000 ms join failed, or the Thread is
// destroyed on its own thread, which does not wait for itself) is detached and keeps that record.
// Start, Join and HasExited may be called from any thread.
#pragma once

#include "ObjectBase/AtomicCounter.h"
#include "Utilities/Threading/Mutex.h"

#include <atomic>
#include <memory>
#include <pthread.h>

namespace NX {

class Thread
{
public:
    typedef void* (*Entry)(void* argument);

    Thread(Entry entry, void* argument);
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    // Joins with a time-out of 60000 ms (a failure is a failed check, the thread is detached).
    virtual ~Thread();

    // Starts the thread once; a refused start is a failed check and counts as joined.
    void Start();
    // True once the thread has been joined (now or before); false when it was never started or
    // still runs after the time-out.
    bool Join(uint32_t timeoutMs);
    // True when the thread was started and has ended.
    bool HasExited() const;
    // -2 before the start, 0 once started, -1 after a failed start, the entry's result once joined.
    int GetExitCode() const;
    // Lets a running thread go on alone (its state stays with it); the Thread then no longer
    // joins it.
    void Detach();
    // Accepted and without effect; 0.
    int SetPriority(int level) { return 0; }
    // True on the thread itself.
    bool IsCurrentThread() const;
    pthread_t GetHandle() const;

private:
    struct State
    {
        pthread_t handle{};
        // Written by the thread itself when it starts.
        std::atomic<pthread_t> self{};
        std::atomic<int> result{-2};
        Entry entry;
        void* argument;
        AtomicCounter started;
        std::atomic<bool> joined{false};
        std::atomic<bool> exited{false};
        std::atomic<bool> detached{false};
        Mutex joinLock;
    };
    static void* Trampoline(void* shared);

    std::shared_ptr<State> mState;
};

} // namespace NX
