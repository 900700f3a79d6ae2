// zulObserver<E> / zulObservable<E>: the small observer pattern of the device layer. An observable
// keeps its observers in registration order and calls them, under its own (non-recursive) mutex,
// on the thread that sends the event. Used for device-list events and for a device's own events.
#pragma once

#include <algorithm>
#include <list>
#include <mutex>

template <class E>
class zulObservable;

template <class E>
class zulObserver
{
public:
    virtual ~zulObserver() = default;
    // Called with the event and the observable that sent it, while that observable's mutex is
    // held: the handler must not register with, or notify through, the same observable.
    virtual void handleEvent(E event, zulObservable<E>* observable) = 0;
};

template <class E>
class zulObservable
{
public:
    zulObservable() = default;
    zulObservable(const zulObservable&) = delete;
    zulObservable& operator=(const zulObservable&) = delete;
    virtual ~zulObservable()
    {
        std::lock_guard<std::mutex> guard(m_observerMutex);
        m_observers.clear();
    }

    // Appends the observer; one registered twice is called twice.
    void addObserver(zulObserver<E>* observer)
    {
        std::lock_guard<std::mutex> guard(m_observerMutex);
        m_observers.push_back(observer);
    }
    // Removes every registration of the observer. An observer that dies before the observable
    // calls this first, so that it is never called afterwards. Not from inside a handler.
    void removeObserver(zulObserver<E>* observer)
    {
        std::lock_guard<std::mutex> guard(m_observerMutex);
        m_observers.remove(observer);
    }
    // Number of registrations (a snapshot).
    std::size_t observerCount() const
    {
        std::lock_guard<std::mutex> guard(m_observerMutex);
        return m_observers.size();
    }

protected:
    // Calls every observer in registration order with the event and this observable.
    void notifyObservers(E event)
    {
        std::lock_guard<std::mutex> guard(m_observerMutex);
        for (zulObserver<E>* observer : m_observers)
            observer->handleEvent(event, this);
    }

private:
    mutable std::mutex m_observerMutex;
    std::list<zulObserver<E>*> m_observers;
};
