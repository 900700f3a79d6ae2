#include "Utilities/Threading/EventPoolEx.h"

#include <unistd.h>

namespace NX {

LEventPoolEx::LEventPoolEx(Callback callback, void* context)
    : mMembers(std::make_shared<MemberSet>())
{
    mMembers->callback = callback;
    mMembers->context = context;
    mMembers->word = new LEventData;
    mMembers->events.Add(RCPtr<LEvent>(new LEvent(mMembers->word, 0)));
    StartThread();
}

LEventPoolEx::~LEventPoolEx()
{
    StopThread();
}

int LEventPoolEx::GetCount() const
{
    MutexLocker lock(mMembers->mutex);
    return mMembers->events.GetCount();
}

void LEventPoolEx::RequestStop()
{
    MutexLocker lock(mMembers->mutex);
    mMembers->events[0]->Set();
}

RCPtr<LEvent> LEventPoolEx::AddEvent()
{
    MemberSet& m = *mMembers;
    int count;
    {
        MutexLocker lock(m.mutex);
        count = m.events.GetCount();
        if (count >= 64)
            return RCPtr<LEvent>::NullRef();
        m.pending.store(count);
        m.events[0]->Set();
    }
    while (m.pending.load() != -1)
        usleep(0);
    MutexLocker lock(m.mutex);
    return m.events[count];
}

NXRESULT LEventPoolEx::RemoveEvent(const RCPtr<LEvent>& member)
{
    MemberSet& m = *mMembers;
    int position = -1;
    {
        MutexLocker lock(m.mutex);
        for (int i = 0; i < m.events.GetCount(); ++i)
            if (m.events[i].Get() == member.Get()) {
                position = i;
                break;
            }
    }
    if (position <= 0)
        return NX_E_OUT_OF_RANGE;
    while (member->HasWaiters())
        usleep(0);
    {
        MutexLocker lock(m.mutex);
        m.pending.store(position);
        m.events[0]->Set();
    }
    while (m.pending.load() != -1)
        usleep(0);
    return NX_OK;
}

int LEventPoolEx::ThreadMain()
{
    // The body works on the shared member set and state only.
    const std::shared_ptr<MemberSet> members = mMembers;
    const std::shared_ptr<std::atomic<int>> state = GetStateWord();
    MemberSet& m = *members;
    for (;;) {
        uint64_t mask;
        {
            MutexLocker lock(m.mutex);
            mask = m.mask;
        }
        const uint32_t result = m.word->WaitBits(mask, 2, LEventData::kInfinite);
        if (state->load() != 1 && result == 0) {
            MutexLocker lock(m.mutex);
            const int pending = m.pending.load();
            const int count = m.events.GetCount();
            if (pending == count) {
                m.events.Add(RCPtr<LEvent>(new LEvent(m.word, pending)));
                m.mask |= uint64_t(1) << pending;
            } else if (pending > 0 && pending < count) {
                RCPtr<LEvent> removed;
                m.events.RemoveAt(pending, removed);
                removed->Detach();
                m.word->Lock();
                for (int i = pending; i < m.events.GetCount(); ++i) {
                    m.events[i]->SetMask(0);
                    m.events[i]->SetMask(uint64_t(1) << i);
                }
                const uint64_t below = m.mask & ((uint64_t(1) << pending) - 1);
                const uint64_t above = (m.mask >> (pending + 1)) << pending;
                m.mask = below | above;
                m.word->Unlock();
            }
            m.pending.store(-1);
        } else if (state->load() != 1 && result < 64) {
            RCPtr<LEvent> member;
            {
                MutexLocker lock(m.mutex);
                if (static_cast<int>(result) < m.events.GetCount())
                    member = m.events[static_cast<int>(result)];
            }
            if (member && m.callback)
                m.callback(m.context, member);
        }
        if (state->load() == 1)
            break;
    }
    return 0;
}

} // namespace NX
