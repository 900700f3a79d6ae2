// HandlerRegistry: the handlers of one registry of an EventManager (dispatch or completion),
// keyed by the exact event class. Calling is lock-free and allocation-free and may run on any
// thread while other threads add or remove handlers: writers publish a changed copy of the
// table, and a replaced copy (with the handlers removed from it) is freed only once no caller
// can still be reading it. Writers take a mutex of their own; they run on non-real-time threads.
#pragma once

#include "didiro/events/HandlerFunctionBase.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>
#include <vector>

struct Event;

class HandlerRegistry
{
public:
    HandlerRegistry();
    ~HandlerRegistry();
    HandlerRegistry(const HandlerRegistry&) = delete;
    HandlerRegistry& operator=(const HandlerRegistry&) = delete;

    // Appends the handler for the type unless `same` matches a handler already there (the new
    // one is then discarded). Returns whether it was added.
    template <class Same>
    bool add(std::type_index type, std::unique_ptr<HandlerFunctionBase> handler, Same same)
    {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        const Table* current = m_current.load();
        const auto found = current->find(type);
        if (found != current->end()) {
            for (HandlerFunctionBase* h : found->second) {
                if (same(*h))
                    return false;
            }
        }
        auto next = std::make_unique<Table>(*current);
        std::vector<HandlerFunctionBase*>& list = (*next)[type];
        if (list.capacity() < 16)
            list.reserve(16);
        list.push_back(handler.release());
        publish(std::move(next), nullptr);
        return true;
    }

    // Removes the first handler of the type that `same` matches; the others keep their order.
    // When it returns, no other thread is still running the removed handler (unless the calling
    // thread is itself running handlers of this registry, where it cannot wait). Returns whether
    // a handler was removed.
    template <class Same>
    bool remove(std::type_index type, Same same)
    {
        std::unique_lock<std::mutex> lock(m_writeMutex);
        const Table* current = m_current.load();
        const auto found = current->find(type);
        if (found == current->end())
            return false;
        for (size_t i = 0; i < found->second.size(); ++i) {
            HandlerFunctionBase* h = found->second[i];
            if (!same(*h))
                continue;
            auto next = std::make_unique<Table>(*current);
            std::vector<HandlerFunctionBase*>& list = (*next)[type];
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            publish(std::move(next), h);
            lock.unlock();
            waitForCallers();
            return true;
        }
        return false;
    }

    // Calls the handlers registered for the event's most-derived class, in registration order.
    void call(Event& event) const;

    // Number of handlers for the type (for checks and tests).
    size_t handlerCount(std::type_index type) const;

    // Frees replaced tables when no caller is active; never waits.
    void collectRetired();

private:
    using Table = std::map<std::type_index, std::vector<HandlerFunctionBase*>>;
    struct Retired
    {
        Table* table;
        HandlerFunctionBase* removed;
    };

    void publish(std::unique_ptr<Table> next, HandlerFunctionBase* removed);
    void waitForCallers();
    void freeRetiredLocked();

    std::atomic<Table*> m_current;
    mutable std::atomic<int> m_callers{0};
    std::mutex m_writeMutex;
    std::vector<Retired> m_retired;
};
