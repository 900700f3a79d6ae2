#include "Utilities/Threading/ThreadOwnerBase.h"

#include "Include/Assert.h"

namespace NX {

ThreadOwnerBase::ThreadOwnerBase()
    : mState(std::make_shared<std::atomic<int>>(-1)), mThread(&ThreadOwnerBase::Entry, this)
{}

ThreadOwnerBase::~ThreadOwnerBase()
{
    StopThread();
}

void* ThreadOwnerBase::Entry(void* owner)
{
    ThreadOwnerBase* self = static_cast<ThreadOwnerBase*>(owner);
    self->OnThreadStart();
    return reinterpret_cast<void*>(static_cast<intptr_t>(self->ThreadMain()));
}

void ThreadOwnerBase::StartThread()
{
    if (mState->load() != -1)
        return;
    mThread.SetPriority(5);
    mState->store(0);
    mThread.Start();
}

bool ThreadOwnerBase::StopThread()
{
    int state = mState->load();
    if (state == -1 || state == 2)
        return true;
    if (state == 0) {
        mState->store(1);
        RequestStop();
        state = 1;
    }
    if (state == 1) {
        if (mThread.IsCurrentThread()) {
            mThread.Detach();
            return true;
        }
        if (mThread.Join(60000)) {
            mState->store(2);
            return true;
        }
        ReportAssertion(NX_HEADER_PATH "Utilities/Threading/Thread", 117);
        mThread.Detach();
        return false;
    }
    ReportAssertion(NX_HEADER_PATH "Utilities/Threading/Thread", 107);
    return true;
}

} // namespace NX
