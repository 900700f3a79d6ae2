// EventManager: the event queue and handler registries of one event-driven audio object (a
// deck's position-modifier stack, a player, an effect channel). Posters on any thread queue
// events; the audio thread dispatches them without ever blocking (tryProcessEvents); the idle
// thread completes them in posting order and deletes them (processEvents). Synchronous sends run
// the handlers at once on the sender's thread. Handlers may be added and removed on any
// non-real-time thread while another thread dispatches.
#pragma once

#include "didiro/events/Event.h"
#include "didiro/events/HandlerRegistry.h"
#include "didiro/events/MemberFunctionHandler.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <typeindex>

class EventManager
{
    template <class T>
    struct Identity
    {
        using type = T;
    };

public:
    // Fixed number of queue slots; the queue never grows.
    static constexpr int QueueSize = 4096;
    // How long a poster waits for a slot of a full queue before the event is dropped.
    static constexpr std::chrono::milliseconds DefaultFullQueueWait{250};

    enum class Registry { Dispatch, Completion };

    explicit EventManager(std::chrono::milliseconds fullQueueWait = DefaultFullQueueWait);
    // Deletes every handler and every event still queued (they are neither dispatched nor
    // completed).
    virtual ~EventManager();
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    // Registers receiver->function for events of exactly class E in the dispatch registry, unless
    // the same receiver and function are registered for E already.
    template <class R, class E>
    void addHandler(typename Identity<R>::type* receiver, void (R::*function)(E&))
    {
        addTo<R, E>(m_dispatch, receiver, function);
    }
    // Removes the first matching handler from the dispatch registry; nothing when none.
    template <class R, class E>
    void removeHandler(typename Identity<R>::type* receiver, void (R::*function)(E&))
    {
        removeFrom<R, E>(m_dispatch, receiver, function);
    }
    template <class R, class E>
    void addCompletionHandler(typename Identity<R>::type* receiver, void (R::*function)(E&))
    {
        addTo<R, E>(m_completion, receiver, function);
    }
    template <class R, class E>
    void removeCompletionHandler(typename Identity<R>::type* receiver, void (R::*function)(E&))
    {
        removeFrom<R, E>(m_completion, receiver, function);
    }

    // Queues the event; the manager owns it from here on. While the queue is full the poster
    // waits for a completion to free a slot, at most the full-queue wait; then the event is
    // deleted and counted as dropped. A poster that is the completing thread itself, or that
    // posts from inside this manager's queued dispatch, cannot be helped by waiting: its event
    // is dropped at once.
    void postEvent(Event* event);
    template <class E>
    void postEvent(std::unique_ptr<E> event)
    {
        postEvent(static_cast<Event*>(event.release()));
    }

    // Audio side: dispatches every queued event not dispatched yet, in posting order, unless
    // another thread holds the queue. Never blocks and never allocates.
    void tryProcessEvents();
    // Completion side: completes and deletes the dispatched events, oldest first, stopping at
    // the first one not dispatched yet. Completion handlers may post to this manager.
    void processEvents();

    // Synchronous: runs the dispatch handlers on the calling thread, then sets `handled`.
    void dispatchEvent(Event& event);
    // Synchronous: runs the handlers of the chosen registry on the calling thread.
    void sendEvent(Event& event, Registry registry);

    // Number of events in the queue (dispatched and waiting for completion, or not dispatched).
    int queuedEventCount() const;
    // Events dropped because the queue stayed full.
    uint64_t droppedEventCount() const { return m_dropped.load(); }
    // Posters waiting for a slot of the full queue.
    int waitingPosters() const { return m_waitingPosters.load(); }
    // Number of handlers registered for exactly class E.
    template <class E>
    size_t handlerCount(Registry registry = Registry::Dispatch) const
    {
        return (registry == Registry::Dispatch ? m_dispatch : m_completion)
            .handlerCount(std::type_index(typeid(E)));
    }

private:
    template <class R, class E>
    static void addTo(HandlerRegistry& registry, R* receiver, void (R::*function)(E&))
    {
        using H = MemberFunctionHandler<R, E>;
        registry.add(std::type_index(typeid(E)), std::make_unique<H>(receiver, function),
                     [receiver, function](const HandlerFunctionBase& h) {
                         const H* m = dynamic_cast<const H*>(&h);
                         return m && m->matches(receiver, function);
                     });
    }
    template <class R, class E>
    static void removeFrom(HandlerRegistry& registry, R* receiver, void (R::*function)(E&))
    {
        using H = MemberFunctionHandler<R, E>;
        registry.remove(std::type_index(typeid(E)),
                        [receiver, function](const HandlerFunctionBase& h) {
                            const H* m = dynamic_cast<const H*>(&h);
                            return m && m->matches(receiver, function);
                        });
    }

    void dropEvent(Event* event, const char* reason);

    HandlerRegistry m_dispatch;
    HandlerRegistry m_completion;

    const std::chrono::milliseconds m_fullQueueWait;
    mutable std::mutex m_mutex;
    std::condition_variable m_slotFreed;
    std::unique_ptr<Event*[]> m_slots;
    int m_front = 0;
    int m_back = 0;
    int m_count = 0;
    int m_cursor = -1; // oldest slot not dispatched yet, -1 when every queued event is dispatched
    std::atomic<std::thread::id> m_dispatchingThread{};
    std::atomic<std::thread::id> m_completionThread{};
    std::atomic<uint64_t> m_dropped{0};
    std::atomic<int> m_waitingPosters{0};
};
