#include "statemap/base/Notifier.h"

#include <algorithm>

namespace zul {

namespace detail {

namespace {
thread_local std::vector<const Notifier::HandlerBase*> t_callingHandlers;
thread_local std::vector<const Notifier*> t_dispatching;
} // namespace

bool isCallingHandler(const Notifier::HandlerBase* handler)
{
    return std::find(t_callingHandlers.begin(), t_callingHandlers.end(), handler) !=
           t_callingHandlers.end();
}

HandlerCallScope::HandlerCallScope(const Notifier::HandlerBase* handler)
{
    t_callingHandlers.push_back(handler);
}

HandlerCallScope::~HandlerCallScope()
{
    t_callingHandlers.pop_back();
}

} // namespace detail

// ---- Observer --------------------------------------------------------------------------------

Notifier::Observer::~Observer()
{
    unsubscribeFromAll();
}

void Notifier::Observer::addNotifier(const std::weak_ptr<Notifier>& notifier)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_notifiers.insert(notifier);
}

void Notifier::Observer::unsubscribeFromAll()
{
    decltype(m_notifiers) notifiers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        notifiers.swap(m_notifiers);
    }
    for (const std::weak_ptr<Notifier>& weak : notifiers) {
        std::shared_ptr<Notifier> notifier = weak.lock();
        if (!notifier)
            continue;
        notifier->disableHandlersOf(this);
        notifier->addDeparted(this);
    }
}

// ---- Notifier --------------------------------------------------------------------------------

void Notifier::insertHandler(std::size_t typeHash, Observer* observer, const HandlerPtr& handler,
                             const std::function<bool(const HandlerBase&)>& sameRegistration)
{
    std::unique_lock<std::shared_mutex> lock(m_tableLock);
    HandlerMap& handlers = m_table[typeHash];
    auto range = handlers.equal_range(observer);
    for (auto it = range.first; it != range.second; ++it) {
        if (sameRegistration(*it->second))
            return;
    }
    handlers.emplace(observer, handler);
}

std::vector<Notifier::HandlerPtr> Notifier::getHandlers(std::size_t typeHash) const
{
    std::shared_lock<std::shared_mutex> lock(m_tableLock);
    std::vector<HandlerPtr> result;
    auto it = m_table.find(typeHash);
    if (it == m_table.end())
        return result;
    result.reserve(it->second.size());
    for (const auto& entry : it->second)
        result.push_back(entry.second);
    return result;
}

void Notifier::notifyType(std::size_t typeHash, const void* notification)
{
    using detail::t_dispatching;
    // A handler that notifies this notifier again already holds the dispatch lock on this
    // thread: the nested notification neither erases handlers nor locks again.
    const bool nested =
        std::find(t_dispatching.begin(), t_dispatching.end(), this) != t_dispatching.end();
    std::shared_lock<std::shared_mutex> dispatch(m_dispatchLock, std::defer_lock);
    if (!nested) {
        removePendingObservers();
        dispatch.lock();
    }
    t_dispatching.push_back(this);
    struct PopDispatching
    {
        ~PopDispatching() { t_dispatching.pop_back(); }
    } pop;
    const std::vector<HandlerPtr> handlers = getHandlers(typeHash);
    for (const HandlerPtr& h : handlers)
        h->call(notification);
}

void Notifier::removePendingObservers()
{
    std::vector<Observer*> departed;
    {
        std::lock_guard<std::mutex> lock(m_departedMutex);
        departed.swap(m_departed);
    }
    if (departed.empty())
        return;
    std::vector<HandlerPtr> erased;
    {
        std::unique_lock<std::shared_mutex> dispatch(m_dispatchLock);
        std::unique_lock<std::shared_mutex> table(m_tableLock);
        for (auto& typeEntry : m_table) {
            HandlerMap& handlers = typeEntry.second;
            for (Observer* o : departed) {
                auto range = handlers.equal_range(o);
                for (auto it = range.first; it != range.second;) {
                    if (!it->second->observer()) {
                        erased.push_back(it->second);
                        it = handlers.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
        }
    }
    // Handlers are destroyed outside the locks.
}

void Notifier::disableHandlersOf(Observer* observer)
{
    std::vector<HandlerPtr> mine;
    {
        std::shared_lock<std::shared_mutex> lock(m_tableLock);
        for (const auto& typeEntry : m_table) {
            auto range = typeEntry.second.equal_range(observer);
            for (auto it = range.first; it != range.second; ++it) {
                if (it->second->observer() == observer)
                    mine.push_back(it->second);
            }
        }
    }
    // Disabling waits for running calls; the table lock is not held meanwhile, so a running
    // handler may still subscribe.
    for (const HandlerPtr& h : mine)
        h->disable();
}

void Notifier::addDeparted(Observer* observer)
{
    std::lock_guard<std::mutex> lock(m_departedMutex);
    m_departed.push_back(observer);
}

void Notifier::fileDeferred(std::uint64_t key, std::function<void()> call)
{
    std::lock_guard<std::mutex> lock(m_deferredMutex);
    m_deferred[key].push_back(std::move(call));
}

void Notifier::commitDeferred(std::uint64_t key)
{
    std::list<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> lock(m_deferredMutex);
        auto it = m_deferred.find(key);
        if (it == m_deferred.end())
            return;
        calls.swap(it->second);
        m_deferred.erase(it);
    }
    for (const auto& call : calls)
        call();
}

void Notifier::discardDeferred(std::uint64_t key)
{
    std::list<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> lock(m_deferredMutex);
        auto it = m_deferred.find(key);
        if (it == m_deferred.end())
            return;
        calls.swap(it->second);
        m_deferred.erase(it);
    }
}

} // namespace zul
