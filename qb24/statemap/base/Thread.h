// zul::Thread: base of the program's own worker threads. Wraps one native thread with a
// start/stop protocol, a scheduling priority level (0..11) and process-wide hooks run before and
// after the body. start/stop/setPriority are called from the owning thread(s); run() executes on
// the new thread and should return soon after isStopRequested() turns true.
#pragma once

#include "statemap/base/refptr.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace zul {

// Scheduling policy and static priority a priority level maps to.
struct SchedulingParameters
{
    int policy;
    int priority;
};

// Levels 8 and below: SCHED_BATCH with priority 0. Levels 9 and above: SCHED_FIFO with
// min(level * M / 11 + 1, M), at least fifoMin, where M = min(fifoMax, 49).
SchedulingParameters schedulingForLevel(int level, int fifoMin, int fifoMax);
// The same with the system's FIFO priority range.
SchedulingParameters schedulingForLevel(int level);

// Applies a priority level to a native thread. A failure (for example missing privileges for
// real-time scheduling) is logged and otherwise ignored; the result tells whether it applied.
bool setThreadPriority(pthread_t thread, int level);

class Thread
{
public:
    // Hooks run on every zul::Thread when it starts and when its body has returned. One
    // process-wide instance may be installed; the defaults do nothing.
    class ThreadInitializer : public refcounted
    {
    public:
        virtual void threadStarted(int initializerTag);
        virtual void threadFinished(int initializerTag);
    };

    // Thread states.
    enum State { Idle = 0, Starting = 1, Started = 2, Finished = 3 };

    explicit Thread(int priorityLevel = 5);
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    // Stops and joins the thread. A subclass whose run() uses its own members must stop the
    // thread in its own destructor, before those members go away.
    virtual ~Thread();

    // Stops a running thread first, then starts a new native thread running run(). When the
    // system cannot create a thread, std::system_error (resource unavailable) reaches the caller
    // and the object stays idle.
    void start();
    // Requests the stop, wakes waiters on condition() and joins. Always returns true; a failure
    // (such as a thread stopping itself) is logged.
    bool stop();
    bool isStopRequested() const;

    // Applies the level to the running thread, if any, and keeps it for later starts.
    void setPriority(int level);
    int priorityLevel() const { return m_priorityLevel.load(); }

    void setInitializerTag(int tag) { m_initializerTag.store(tag); }
    int initializerTag() const { return m_initializerTag.load(); }

    int state() const { return m_state.load(); }
    // Whether the calling thread is this object's native thread.
    bool isCurrentThread() const;

    static void setThreadInitializer(const refptr<ThreadInitializer>& initializer);
    static refptr<ThreadInitializer> threadInitializer();

protected:
    // The thread body.
    virtual void run() = 0;

    // For subclasses that wait for work; stop() sets the stop request under this mutex and then
    // wakes every waiter on the condition.
    std::mutex& mutex() { return m_mutex; }
    std::condition_variable& condition() { return m_condition; }

private:
    void threadMain();

    std::atomic<bool> m_stopRequested{false};
    std::atomic<int> m_priorityLevel;
    std::atomic<int> m_initializerTag{-1};
    std::mutex m_mutex;
    std::atomic<int> m_state{Idle};
    std::condition_variable m_condition;
    // Held by start() until the native thread object is stored; the new thread waits on it.
    std::mutex m_startMutex;
    // Guards m_thread against setPriority() and isCurrentThread() from other threads.
    mutable std::mutex m_nativeMutex;
    std::unique_ptr<std::thread> m_thread;
};

} // namespace zul
