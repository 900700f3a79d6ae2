#include "dsp/framework/K7ObserverChain.h"

#include "dsp/framework/MainThreadIdentity.h"
#include "dsp/framework/yqDSP.h"
#include "dsp/framework/yqDSPProxy.h"

namespace {

constexpr int32_t kMute = yqFourCC("mute");
constexpr int32_t kSolo = yqFourCC("solo");

} // namespace

K7ObserverChain::K7ObserverChain(yqDSP* module)
    : m_module(module), m_slotCount((module ? module->parameterCount(1) : 0) + 2),
      m_slots(new std::atomic<float>[size_t(m_slotCount)])
{
    for (int i = 0; i < m_slotCount; ++i)
        m_slots[size_t(i)].store(-1.0f, std::memory_order_relaxed);
}

K7ObserverChain::~K7ObserverChain()
{
    Entry* entry = m_head.exchange(nullptr);
    while (entry) {
        Entry* next = entry->next;
        delete entry;
        entry = next;
    }
}

int K7ObserverChain::slotFor(int index) const
{
    if (index < kMute)
        return index;
    return index == kMute ? m_slotCount - 2 : m_slotCount - 1;
}

void K7ObserverChain::deliver(yqDSP* module, int kind, int index, float value, int a, int b,
                              bool immediateOnly, bool skipImmediate)
{
    for (Entry* entry = m_head.load(); entry; entry = entry->next) {
        yqDSPProxy* proxy = entry->proxy.load();
        if (!proxy)
            continue;
        const bool immediate = proxy->wantsImmediateDelivery();
        if ((immediateOnly && !immediate) || (skipImmediate && immediate))
            continue;
        proxy->notify(module, kind, index, value, a, b);
    }
}

void K7ObserverChain::notify(yqDSP* module, int kind, int index, float value, int a, int b)
{
    if (!m_head.load())
        return;
    if (kind == ParameterSet) {
        const int slot = slotFor(index);
        if (slot >= 0 && slot < m_slotCount && module == m_module && !isMainThread()) {
            m_slots[size_t(slot)].store(value, std::memory_order_relaxed);
            m_dirty.store(1, std::memory_order_release);
            deliver(module, kind, index, value, a, b, true, false);
            return;
        }
    }
    deliver(module, kind, index, value, a, b, false, false);
}

void K7ObserverChain::idle()
{
    if (!m_head.load())
        return;
    if (m_dirty.exchange(0, std::memory_order_acquire) == 0)
        return;
    for (int i = 0; i < m_slotCount; ++i) {
        // Taking the value and emptying the slot in one step keeps a value written meanwhile for
        // the next pass.
        const float value = m_slots[size_t(i)].exchange(-1.0f, std::memory_order_relaxed);
        if (!(value >= 0.0f))
            continue;
        const int code = i == m_slotCount - 2 ? kMute : (i == m_slotCount - 1 ? kSolo : i);
        deliver(m_module, ParameterSet, code, value, 0, 0, false, true);
    }
}

void K7ObserverChain::attach(yqDSPProxy* proxy)
{
    if (!proxy)
        return;
    for (Entry* entry = m_head.load(); entry; entry = entry->next) {
        if (entry->proxy.load() == proxy)
            return;
    }
    for (Entry* entry = m_head.load(); entry; entry = entry->next) {
        yqDSPProxy* expected = nullptr;
        if (entry->proxy.compare_exchange_strong(expected, proxy))
            return;
    }
    Entry* fresh = new Entry;
    fresh->proxy.store(proxy);
    Entry* head = m_head.load();
    do {
        fresh->next = head;
    } while (!m_head.compare_exchange_weak(head, fresh));
}

void K7ObserverChain::detach(yqDSPProxy* proxy)
{
    if (!proxy)
        return;
    for (Entry* entry = m_head.load(); entry; entry = entry->next) {
        yqDSPProxy* expected = proxy;
        if (entry->proxy.compare_exchange_strong(expected, nullptr))
            return;
    }
}

int K7ObserverChain::entryCount() const
{
    int n = 0;
    for (Entry* entry = m_head.load(); entry; entry = entry->next)
        ++n;
    return n;
}

int K7ObserverChain::attachedCount() const
{
    int n = 0;
    for (Entry* entry = m_head.load(); entry; entry = entry->next)
        n += entry->proxy.load() ? 1 : 0;
    return n;
}
