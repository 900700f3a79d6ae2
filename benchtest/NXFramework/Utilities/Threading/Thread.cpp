#include "Utilities/Threading/Thread.h"

#include "Diagnostics/DebugTracer.h"
#include "Include/Assert.h"
#include "Utilities/Threading/EventData.h"

#include <cerrno>

namespace NX {

Thread::Thread(Entry entry, void* argument) : mState(std::make_shared<State>())
{
    mState->entry = entry;
    mState->argument = argument;
}

Thread::~Thread()
{
    State& state = *mState;
    if (state.joined.load() || state.detached.load())
        return;
    if (state.started.Get() != 0 && IsCurrentThread()) {
        // A thread does not wait for itself: it ends on its own, keeping its state.
        Detach();
        return;
    }
    if (!Join(60000)) {
        ReportAssertion("Utilities/Threading/Thread", 317);
        Detach();
    }
}

void* Thread::Trampoline(void* shared)
{
    std::shared_ptr<State> state(std::move(*static_cast<std::shared_ptr<State>*>(shared)));
    delete static_cast<std::shared_ptr<State>*>(shared);
    state->self.store(pthread_self());
    void* result = state->entry(state->argument);
    state->exited.store(true);
    return result;
}

void Thread::Start()
{
    State& state = *mState;
    if (state.started.Set(1) == 1)
        return;
    state.result = 0;
    std::shared_ptr<State>* shared = new std::shared_ptr<State>(mState);
    pthread_t handle;
    if (pthread_create(&handle, nullptr, &Thread::Trampoline, shared) != 0) {
        delete shared;
        ReportAssertion("Utilities/Threading/Thread", 393);
        state.handle = pthread_t();
        state.result = -1;
        state.joined = true;
        return;
    }
    state.handle = handle;
}

bool Thread::Join(uint32_t timeoutMs)
{
    State& state = *mState;
    if (state.started.Get() == 0)
        return false;
    if (state.joined.load())
        return true;
    MutexLocker lock(state.joinLock);
    if (state.joined.load())
        return true;
    if (state.detached.load())
        return false;
    const timespec deadline = LEventData::Deadline(timeoutMs);
    void* value = nullptr;
    const int error = pthread_timedjoin_np(state.handle, &value, &deadline);
    if (error == 0) {
        state.result = static_cast<int>(reinterpret_cast<intptr_t>(value));
        state.joined = true;
    } else if (error == ETIMEDOUT) {
        if (timeoutMs != 0)
            DebugTracer::GetInstance().TraceLine(
                1, "Thread 0x%x : pthread_timedjoin_np timed out after %u milliseconds",
                static_cast<unsigned>(state.handle), timeoutMs);
    } else {
        DebugTracer::GetInstance().TraceLine(
            1, "Thread 0x%x : pthread_timedjoin_np Exited with unexpected error code = %d",
            static_cast<unsigned>(state.handle), error);
        state.joined = true;
    }
    return state.joined.load();
}

void Thread::Detach()
{
    State& state = *mState;
    MutexLocker lock(state.joinLock);
    if (state.started.Get() == 0 || state.joined.load() || state.detached.exchange(true))
        return;
    pthread_detach(state.handle);
}

bool Thread::HasExited() const
{
    return mState->started.Get() != 0 && (mState->exited.load() || mState->joined.load());
}

int Thread::GetExitCode() const
{
    return mState->result.load();
}

bool Thread::IsCurrentThread() const
{
    return mState->started.Get() != 0 && !mState->exited.load() &&
           pthread_equal(mState->self.load(), pthread_self());
}

pthread_t Thread::GetHandle() const
{
    return mState->handle;
}

} // namespace NX
