#include "didiro/events/EventManager.h"

#include "tables/LoggingCategories.h"

#include <cstdio>

EventManager::EventManager(std::chrono::milliseconds fullQueueWait)
    : m_fullQueueWait(fullQueueWait), m_slots(new Event*[QueueSize]())
{}

EventManager::~EventManager()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0, slot = m_front; i < m_count; ++i, slot = (slot + 1) % QueueSize) {
        delete m_slots[slot];
        m_slots[slot] = nullptr;
    }
    m_count = 0;
    m_cursor = -1;
}

void EventManager::postEvent(Event* event)
{
    if (!event)
        return;
    const std::thread::id self = std::this_thread::get_id();
    if (m_dispatchingThread.load() == self) {
        // A handler of this manager's queued dispatch posting to it: the queue is held by this
        // very thread (the audio thread), so waiting would never end. Counted and reported
        // without formatting.
        m_dropped.fetch_add(1);
        std::fputs("EventManager: event posted from its own dispatch dropped\n", stderr);
        delete event;
        return;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_count == QueueSize) {
        std::fputs("EventManager queue is full\n", stderr);
        if (m_completionThread.load() != self && m_fullQueueWait.count() > 0) {
            m_waitingPosters.fetch_add(1);
            m_slotFreed.wait_for(lock, m_fullQueueWait, [this] { return m_count < QueueSize; });
            m_waitingPosters.fetch_sub(1);
        }
        if (m_count == QueueSize) {
            lock.unlock();
            dropEvent(event, "queue is full");
            return;
        }
    }
    m_slots[m_back] = event;
    if (m_cursor < 0)
        m_cursor = m_back;
    m_back = (m_back + 1) % QueueSize;
    ++m_count;
}

void EventManager::dropEvent(Event* event, const char* reason)
{
    const uint64_t dropped = m_dropped.fetch_add(1) + 1;
    qCWarning(lcBrellixDidiroTrackdeck).nospace()
        << "EventManager " << reason << ": event dropped (" << dropped << " dropped so far)";
    delete event;
}

void EventManager::tryProcessEvents()
{
    std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    m_dispatchingThread.store(std::this_thread::get_id());
    while (m_cursor >= 0) {
        Event* event = m_slots[m_cursor];
        m_cursor = (m_cursor + 1) % QueueSize;
        if (m_cursor == m_back)
            m_cursor = -1;
        if (!event)
            continue;
        m_dispatch.call(*event);
        event->handled = true;
    }
    m_dispatchingThread.store(std::thread::id());
}

void EventManager::processEvents()
{
    m_completionThread.store(std::this_thread::get_id());
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_count != 0 && m_front != m_cursor) {
        Event* event = m_slots[m_front];
        if (event && !event->handled)
            break;
        m_slots[m_front] = nullptr;
        m_front = (m_front + 1) % QueueSize;
        --m_count;
        m_slotFreed.notify_all();
        if (!event)
            continue;
        lock.unlock();
        m_completion.call(*event);
        event->handled = true;
        delete event;
        lock.lock();
    }
    lock.unlock();
    m_dispatch.collectRetired();
    m_completion.collectRetired();
}

void EventManager::dispatchEvent(Event& event)
{
    m_dispatch.call(event);
    event.handled = true;
}

void EventManager::sendEvent(Event& event, Registry registry)
{
    (registry == Registry::Dispatch ? m_dispatch : m_completion).call(event);
    event.handled = true;
}

int EventManager::queuedEventCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}
