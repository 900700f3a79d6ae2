#include "didiro/events/HandlerRegistry.h"

#include "didiro/events/Event.h"

#include <thread>
#include <typeinfo>

namespace {

// The registries this thread is calling handlers of, innermost last: a writer cannot wait for
// the callers of a registry it is itself calling. Deeper nesting than recorded counts as calling
// every registry.
constexpr int MaxRecordedDepth = 32;
thread_local const HandlerRegistry* t_calling[MaxRecordedDepth];
thread_local int t_callDepth = 0;

class CallScope
{
public:
    CallScope(const HandlerRegistry* registry, std::atomic<int>& callers) : m_callers(callers)
    {
        m_callers.fetch_add(1, std::memory_order_seq_cst);
        if (t_callDepth < MaxRecordedDepth)
            t_calling[t_callDepth] = registry;
        ++t_callDepth;
    }
    ~CallScope()
    {
        --t_callDepth;
        m_callers.fetch_sub(1, std::memory_order_release);
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    std::atomic<int>& m_callers;
};

bool callingThreadIsIn(const HandlerRegistry* registry)
{
    if (t_callDepth > MaxRecordedDepth)
        return true;
    for (int i = 0; i < t_callDepth; ++i) {
        if (t_calling[i] == registry)
            return true;
    }
    return false;
}

} // namespace

HandlerRegistry::HandlerRegistry() : m_current(new Table) {}

HandlerRegistry::~HandlerRegistry()
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    Table* current = m_current.exchange(nullptr);
    for (auto& entry : *current) {
        for (HandlerFunctionBase* h : entry.second)
            delete h;
    }
    delete current;
    for (const Retired& r : m_retired) {
        delete r.removed;
        delete r.table;
    }
    m_retired.clear();
}

void HandlerRegistry::call(Event& event) const
{
    CallScope scope(this, m_callers);
    const Table* table = m_current.load(std::memory_order_seq_cst);
    const auto found = table->find(std::type_index(typeid(event)));
    if (found == table->end())
        return;
    for (HandlerFunctionBase* h : found->second)
        h->call(event);
}

size_t HandlerRegistry::handlerCount(std::type_index type) const
{
    CallScope scope(this, m_callers);
    const Table* table = m_current.load(std::memory_order_seq_cst);
    const auto found = table->find(type);
    return found == table->end() ? 0 : found->second.size();
}

void HandlerRegistry::publish(std::unique_ptr<Table> next, HandlerFunctionBase* removed)
{
    Table* old = m_current.exchange(next.release(), std::memory_order_seq_cst);
    m_retired.push_back({old, removed});
    if (m_callers.load(std::memory_order_seq_cst) == 0)
        freeRetiredLocked();
}

void HandlerRegistry::waitForCallers()
{
    if (callingThreadIsIn(this))
        return;
    // Callers only run handlers and never wait themselves, so this wait is short. No lock is
    // held meanwhile, so a handler may add or remove handlers of this registry.
    while (m_callers.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
    collectRetired();
}

void HandlerRegistry::freeRetiredLocked()
{
    for (const Retired& r : m_retired) {
        delete r.removed;
        delete r.table;
    }
    m_retired.clear();
}

void HandlerRegistry::collectRetired()
{
    std::unique_lock<std::mutex> lock(m_writeMutex, std::try_to_lock);
    if (!lock.owns_lock() || m_retired.empty())
        return;
    if (m_callers.load(std::memory_order_seq_cst) == 0)
        freeRetiredLocked();
}
