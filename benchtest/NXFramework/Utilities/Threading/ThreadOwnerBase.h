// ThreadOwnerBase: the base of an object that owns one thread and stops it in order: the derived
// constructor starts it (Start), StopThread asks the body to return (RequestStop) and joins it
// within 60000 ms. State: -1 not started, 0 running, 1 stopping, 2 stopped. The state word is
// shared with the thread, so a body that keeps its own data in shared state can outlive its owner
// when the join fails (the thread is then detached).
#pragma once

#include "Utilities/Threading/Thread.h"

#include <atomic>
#include <memory>

namespace NX {

class ThreadOwnerBase
{
public:
    ThreadOwnerBase();
    ThreadOwnerBase(const ThreadOwnerBase&) = delete;
    ThreadOwnerBase& operator=(const ThreadOwnerBase&) = delete;
    virtual ~ThreadOwnerBase();

    // True when the thread never started, is stopped now or was before; false (failed check) when
    // it did not end within 60000 ms.
    bool StopThread();
    int GetThreadState() const { return mState->load(); }

protected:
    // Runs on the new thread before the body.
    virtual void OnThreadStart() {}
    virtual int ThreadMain() = 0;
    // Makes ThreadMain return.
    virtual void RequestStop() {}
    // Starts the thread when it was not started yet (called by the derived constructor).
    void StartThread();
    // The state word, for bodies that must read it without their owner.
    const std::shared_ptr<std::atomic<int>>& GetStateWord() const { return mState; }

private:
    static void* Entry(void* owner);

    std::shared_ptr<std::atomic<int>> mState;
    Thread mThread;
};

} // namespace NX
