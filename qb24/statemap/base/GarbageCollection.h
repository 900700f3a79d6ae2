// zul::GarbageCollection: the thread that destroys reference-counted objects after their last
// zul::refptr is dropped. Releasing threads (any thread, real-time ones included) only push the
// object onto a lock-free queue; the collector thread drains it, letting each object age for up
// to one period. Qt objects living in another running thread are handed to that thread with
// deleteLater. After stop() the releasing thread destroys objects at once.
#pragma once

#include "statemap/base/Thread.h"

#include <atomic>
#include <ctime>

namespace zul {

class GarbageCollection : public Thread
{
public:
    // Collection period in milliseconds: the idle sleep and the longest pause per entry.
    static constexpr int DefaultPeriodMs = 100;
    // More waiting entries than this raise the collector's priority level until the next drain.
    static constexpr int BacklogThreshold = 101;

    explicit GarbageCollection(int periodMs = DefaultPeriodMs);
    // Stops the thread, unpublishes the collector and destroys whatever is still queued.
    ~GarbageCollection() override;

    // The process-wide collector, or null when none is published.
    static GarbageCollection* instance();
    // Publishes the process-wide collector (null unpublishes).
    static void setInstance(GarbageCollection* collector);

    // Takes over the strong reference held by holder (which is left empty). While running it
    // queues the object; once stopping it destroys the object on the calling thread.
    void collect(refptr<Irefcounted>& holder);

    // Drops the holder's reference. When it was the last one, the object is marked dead for its
    // weak pointers and destroyed (immediate selects the shutdown rule for Qt objects of the
    // main thread). Returns whether the object was destroyed (false: it had been revived).
    static bool destroyObject(refptr<Irefcounted>& holder, bool immediate);

    // Drains the queue once, oldest entry first; paced drains let fresh entries age first.
    // Returns whether at least one entry was processed.
    bool processPending(bool paced);

    // Switches to immediate destruction, stops and joins the thread, then drains what is queued.
    // Called from the collector thread itself it throws std::system_error (deadlock) instead.
    bool stop();

    bool isStopping() const { return m_stopping.load(); }
    int periodMs() const { return m_period; }
    // Entries pushed and not yet processed.
    int pendingCount() const { return m_pending.load(); }
    // Whether the priority level is raised because of a backlog.
    bool isPriorityRaised() const { return m_raised.load() != 0; }

protected:
    void run() override;

private:
    struct Entry
    {
        Irefcounted* object; // holds one strong reference
        std::clock_t released;
        Entry* next;
    };

    bool drain(bool paced, bool stoppingRule);
    void pause(int ms);

    std::atomic<Entry*> m_head{nullptr};
    std::atomic<bool> m_stopping{false};
    int m_period;
    std::atomic<int32_t> m_pending{0};
    std::atomic<int32_t> m_raised{0};
};

} // namespace zul
