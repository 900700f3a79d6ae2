// zul::Notifier: publish/subscribe hub whose notifications are plain data types dispatched by
// their static type. Observers subscribe one member function per notification type; notify
// calls every handler of that type synchronously on the notifying thread. Any thread may
// subscribe and notify. A departed observer's handlers are disabled at once and erased at the
// start of the next notification. Must be owned by a std::shared_ptr (std::make_shared).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace zul {

class Notifier : public std::enable_shared_from_this<Notifier>
{
public:
    class Observer;

    // One registration of an observer's member function for one notification type.
    class HandlerBase
    {
    public:
        virtual ~HandlerBase() = default;
        // Calls the observer's member function unless the handler is disabled.
        virtual void call(const void* notification) = 0;
        // The observer, or null once disabled.
        virtual Observer* observer() const = 0;
        // Disables the handler and waits for calls already running on other threads.
        virtual void disable() = 0;
    };

    template <class O, class N>
    class Handler;

    // Base class of every observer. Its destructor unsubscribes from all notifiers; a subclass
    // whose handlers use its own members should call unsubscribeFromAll() in its destructor.
    class Observer
    {
    public:
        Observer() = default;
        // A copy starts without subscriptions.
        Observer(const Observer&) {}
        Observer& operator=(const Observer&) { return *this; }
        virtual ~Observer();

        // Disables this observer's handlers on every notifier that still exists and queues it
        // there for removal.
        void unsubscribeFromAll();

    private:
        friend class Notifier;
        void addNotifier(const std::weak_ptr<Notifier>& notifier);

        std::mutex m_mutex;
        std::set<std::weak_ptr<Notifier>, std::owner_less<std::weak_ptr<Notifier>>> m_notifiers;
    };

    using HandlerPtr = std::shared_ptr<HandlerBase>;

    Notifier() = default;
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    // Registers observer->fn for notifications of type N. The same observer and member function
    // twice for one type registers one handler. Throws std::bad_weak_ptr when the notifier is not
    // owned by a shared pointer.
    template <class O, class N>
    void subscribe(O* observer, void (O::*fn)(const N&));

    // Calls every handler registered for N, synchronously on this thread.
    template <class N>
    void notify(const N& notification)
    {
        notifyType(typeid(N).hash_code(), &notification);
    }

    // Copies the handlers registered for a notification type's hash.
    std::vector<HandlerPtr> getHandlers(std::size_t typeHash) const;
    // Number of handlers registered for N (disabled ones included until they are erased).
    template <class N>
    std::size_t handlerCount() const
    {
        return getHandlers(typeid(N).hash_code()).size();
    }

    // Erases the handlers of departed observers.
    void removePendingObservers();

    // Deferred notifications: filed under a key (a unit of work such as a database transaction)
    // and delivered in filing order only when the unit succeeds.
    template <class N>
    void notifyDeferred(std::uint64_t key, const N& notification)
    {
        std::weak_ptr<Notifier> self = weak_from_this();
        fileDeferred(key, [self, notification] {
            if (std::shared_ptr<Notifier> n = self.lock())
                n->notify(notification);
        });
    }
    // Removes the key's calls and runs them in order (outside the lock).
    void commitDeferred(std::uint64_t key);
    // Drops the key's calls without running them.
    void discardDeferred(std::uint64_t key);

private:
    using HandlerMap = std::unordered_multimap<Observer*, HandlerPtr>;

    void insertHandler(std::size_t typeHash, Observer* observer, const HandlerPtr& handler,
                       const std::function<bool(const HandlerBase&)>& sameRegistration);
    void notifyType(std::size_t typeHash, const void* notification);
    void fileDeferred(std::uint64_t key, std::function<void()> call);
    void disableHandlersOf(Observer* observer);
    void addDeparted(Observer* observer);

    mutable std::shared_mutex m_tableLock;
    std::map<std::size_t, HandlerMap> m_table;
    std::shared_mutex m_dispatchLock;
    std::mutex m_departedMutex;
    std::vector<Observer*> m_departed;
    std::mutex m_deferredMutex;
    std::map<std::uint64_t, std::list<std::function<void()>>> m_deferred;
};

namespace detail {
// Handlers being called on the current thread (so that an observer may leave from inside one of
// its own handlers without waiting for itself).
bool isCallingHandler(const Notifier::HandlerBase* handler);
struct HandlerCallScope
{
    explicit HandlerCallScope(const Notifier::HandlerBase* handler);
    ~HandlerCallScope();
};
} // namespace detail

template <class O, class N>
class Notifier::Handler : public Notifier::HandlerBase
{
public:
    using Function = void (O::*)(const N&);

    Handler(O* target, Function fn) : m_key(target), m_target(target), m_fn(fn) {}

    void call(const void* notification) override
    {
        // A nested call of the same handler on this thread already holds the lock.
        std::shared_lock<std::shared_mutex> lock(m_lock, std::defer_lock);
        if (!detail::isCallingHandler(this))
            lock.lock();
        O* target = m_target.load();
        if (!target)
            return;
        detail::HandlerCallScope scope(this);
        (target->*m_fn)(*static_cast<const N*>(notification));
    }
    Observer* observer() const override { return m_target.load() ? m_key : nullptr; }
    void disable() override
    {
        m_target.store(nullptr);
        if (detail::isCallingHandler(this))
            return;
        std::unique_lock<std::shared_mutex> lock(m_lock);
    }

    Observer* key() const { return m_key; }
    Function function() const { return m_fn; }

private:
    std::shared_mutex m_lock;
    Observer* const m_key;
    std::atomic<O*> m_target;
    const Function m_fn;
};

template <class O, class N>
void Notifier::subscribe(O* observer, void (O::*fn)(const N&))
{
    std::shared_ptr<Notifier> self = shared_from_this();
    Observer* key = observer;
    key->addNotifier(self);
    auto handler = std::make_shared<Handler<O, N>>(observer, fn);
    insertHandler(typeid(N).hash_code(), key, handler, [key, fn](const HandlerBase& h) {
        auto* typed = dynamic_cast<const Handler<O, N>*>(&h);
        return typed && typed->key() == key && typed->function() == fn && h.observer();
    });
}

} // namespace zul
