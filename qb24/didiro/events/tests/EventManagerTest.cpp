// The event manager with real threads: handler registries, queued dispatch and completion order,
// a busy queue, a full queue, destruction, concurrent posters and run-time handler changes.
#include "didiro/events/EventManager.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/tests/DeckEventsTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using deckevents_test::EventLog;

namespace {

// An event that numbers itself and counts its destruction.
struct Numbered : Event
{
    Numbered(int n, std::atomic<int>* destroyed = nullptr) : number(n), destroyedCount(destroyed) {}
    ~Numbered() override
    {
        if (destroyedCount)
            destroyedCount->fetch_add(1);
    }

    int number;
    int poster = 0;
    std::atomic<int>* destroyedCount;
};

struct Other : Event
{
};

class Receiver
{
public:
    Receiver(std::string name, EventLog& log) : m_name(std::move(name)), m_log(log) {}

    void onNumbered(Numbered& e) { m_log.add(m_name + ":d" + std::to_string(e.number)); }
    void onNumberedDone(Numbered& e) { m_log.add(m_name + ":c" + std::to_string(e.number)); }
    void onOther(Other&) { m_log.add(m_name + ":other"); }
    void onTempo(PlaybackEvents::TempoChange&) { m_log.add(m_name + ":tempo"); }
    void onCorrection(PlaybackEvents::TempoCorrection&) { m_log.add(m_name + ":correction"); }

private:
    std::string m_name;
    EventLog& m_log;
};

TEST(EventManagerRegistry, DuplicatesExactTypesAndOrder)
{
    EventManager events;
    EventLog log;
    Receiver a("a", log), b("b", log), c("c", log);

    events.addHandler(&a, &Receiver::onNumbered);
    events.addHandler(&b, &Receiver::onNumbered);
    events.addHandler(&a, &Receiver::onNumbered); // same pair again: ignored
    events.addHandler(&c, &Receiver::onNumbered);
    events.addHandler(&a, &Receiver::onTempo);
    events.addHandler(&b, &Receiver::onCorrection);
    EXPECT_EQ(events.handlerCount<Numbered>(), 3u);

    events.removeHandler(&c, &Receiver::onOther); // never registered: nothing changes
    EXPECT_EQ(events.handlerCount<Numbered>(), 3u);

    Numbered one(1);
    events.dispatchEvent(one);
    EXPECT_TRUE(one.handled);
    // A handler of the base class is not called for the derived class, and vice versa.
    PlaybackEvents::TempoCorrection correction(0.5);
    events.dispatchEvent(correction);
    PlaybackEvents::TempoChange tempo(100.0);
    events.dispatchEvent(tempo);
    EXPECT_EQ(log.joined(), "a:d1 b:d1 c:d1 b:correction a:tempo");

    log.entries.clear();
    events.removeHandler(&b, &Receiver::onNumbered);
    Numbered two(2);
    events.dispatchEvent(two);
    EXPECT_EQ(log.joined(), "a:d2 c:d2");

    // The completion registry is separate.
    log.entries.clear();
    events.addCompletionHandler(&c, &Receiver::onNumberedDone);
    events.addCompletionHandler(&c, &Receiver::onNumberedDone);
    Numbered three(3);
    events.sendEvent(three, EventManager::Registry::Completion);
    EXPECT_EQ(log.joined(), "c:c3");
    events.removeCompletionHandler(&c, &Receiver::onNumberedDone);
    events.sendEvent(three, EventManager::Registry::Completion);
    EXPECT_EQ(log.joined(), "c:c3");
}

// Scripts of posting (p), dispatching on the audio side (d) and completing (c), with the
// dispatch and completion calls they must produce.
struct QueueScript
{
    const char* steps;
    const char* calls;
};

class EventManagerQueue : public ::testing::TestWithParam<QueueScript>
{
};

TEST_P(EventManagerQueue, CompletesInPostingOrderAfterDispatch)
{
    EventManager events;
    EventLog log;
    Receiver r("r", log);
    events.addHandler(&r, &Receiver::onNumbered);
    events.addCompletionHandler(&r, &Receiver::onNumberedDone);
    std::atomic<int> destroyed{0};
    int posted = 0;
    for (const char* s = GetParam().steps; *s; ++s) {
        if (*s == 'p')
            events.postEvent(new Numbered(++posted, &destroyed));
        else if (*s == 'd')
            events.tryProcessEvents();
        else if (*s == 'c')
            events.processEvents();
    }
    EXPECT_EQ(log.joined(), GetParam().calls);
    EXPECT_EQ(destroyed.load() + events.queuedEventCount(), posted);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, EventManagerQueue,
    ::testing::Values(
        // Completion before any dispatch completes nothing.
        QueueScript{"ppc", ""}, QueueScript{"ppdc", "r:d1 r:d2 r:c1 r:c2"},
        // Only the dispatched prefix is completed; later posts wait for the next dispatch.
        QueueScript{"pdppc", "r:d1 r:c1"}, QueueScript{"pdppcdc", "r:d1 r:c1 r:d2 r:d3 r:c2 r:c3"},
        // An event posted while nothing waits for dispatch is the next one dispatched.
        QueueScript{"pdcpdc", "r:d1 r:c1 r:d2 r:c2"},
        // Dispatching twice dispatches each event once.
        QueueScript{"pddpdcc", "r:d1 r:d2 r:c1 r:c2"}));

// A completion handler may post to its own manager; the new event waits for the next dispatch.
TEST(EventManagerDispatch, CompletionHandlerPostsWithoutDeadlock)
{
    EventManager events;
    EventLog log;
    struct Chainer
    {
        EventManager& events;
        EventLog& log;
        void onDone(Numbered& e)
        {
            log.add("c" + std::to_string(e.number));
            if (e.number < 3)
                events.postEvent(new Numbered(e.number + 1));
        }
        void onDispatch(Numbered& e) { log.add("d" + std::to_string(e.number)); }
    } chainer{events, log};
    events.addHandler(&chainer, &Chainer::onDispatch);
    events.addCompletionHandler(&chainer, &Chainer::onDone);

    events.postEvent(new Numbered(1));
    events.tryProcessEvents();
    events.processEvents();
    EXPECT_EQ(log.joined(), "d1 c1");
    EXPECT_EQ(events.queuedEventCount(), 1);
    events.tryProcessEvents();
    events.processEvents();
    events.tryProcessEvents();
    events.processEvents();
    EXPECT_EQ(log.joined(), "d1 c1 d2 c2 d3 c3");
    EXPECT_EQ(events.queuedEventCount(), 0);
}

// While another thread holds the queue, the audio side dispatches nothing and returns at once;
// the next call dispatches what is pending, in posting order.
TEST(EventManagerDispatch, BusyQueueIsSkippedByTheAudioSide)
{
    EventManager events;
    std::mutex m;
    std::condition_variable cv;
    bool entered = false;
    bool release = false;
    std::vector<int> dispatched;
    struct Blocker
    {
        std::mutex& m;
        std::condition_variable& cv;
        bool& entered;
        bool& release;
        std::vector<int>& dispatched;
        void onNumbered(Numbered& e)
        {
            dispatched.push_back(e.number);
            if (e.number != 1)
                return;
            std::unique_lock<std::mutex> lock(m);
            entered = true;
            cv.notify_all();
            cv.wait(lock, [this] { return release; });
        }
    } blocker{m, cv, entered, release, dispatched};
    events.addHandler(&blocker, &Blocker::onNumbered);

    events.postEvent(new Numbered(1));
    std::thread holder([&] { events.tryProcessEvents(); });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return entered; });
    }
    events.tryProcessEvents(); // must return although the queue is held
    EXPECT_EQ(dispatched, std::vector<int>{1});
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    holder.join();

    events.postEvent(new Numbered(2));
    events.postEvent(new Numbered(3));
    events.tryProcessEvents();
    EXPECT_EQ(dispatched, (std::vector<int>{1, 2, 3}));
}

void fillQueue(EventManager& events, std::atomic<int>* destroyed = nullptr)
{
    for (int i = 0; i < EventManager::QueueSize; ++i)
        events.postEvent(new Numbered(i, destroyed));
}

// A full queue makes a poster wait until a completion frees a slot; nothing is lost.
TEST(EventManagerFullQueue, PosterWaitsForACompletion)
{
    EventManager events(std::chrono::minutes(5));
    fillQueue(events);
    events.tryProcessEvents();
    std::atomic<int> destroyed{0};
    std::thread poster([&] { events.postEvent(new Numbered(-1, &destroyed)); });
    while (events.waitingPosters() == 0)
        std::this_thread::yield();
    EXPECT_EQ(events.queuedEventCount(), EventManager::QueueSize);
    events.processEvents();
    poster.join();
    EXPECT_EQ(events.queuedEventCount(), 1);
    EXPECT_EQ(events.droppedEventCount(), 0u);
    EXPECT_EQ(destroyed.load(), 0);
}

// A queue that stays full does not hold a poster for ever: after the wait the event is dropped,
// counted and released. The completing thread itself is not made to wait at all.
TEST(EventManagerFullQueue, EventIsDroppedAfterTheBoundedWait)
{
    EventManager events(std::chrono::milliseconds(20));
    std::atomic<int> destroyed{0};
    fillQueue(events, &destroyed);
    std::atomic<int> droppedDestroyed{0};
    std::thread poster([&] { events.postEvent(new Numbered(-1, &droppedDestroyed)); });
    poster.join();
    EXPECT_EQ(events.droppedEventCount(), 1u);
    EXPECT_EQ(droppedDestroyed.load(), 1);
    EXPECT_EQ(events.queuedEventCount(), EventManager::QueueSize);

    EventManager patient(std::chrono::minutes(5));
    patient.processEvents(); // this thread completes the events of `patient`
    fillQueue(patient);
    patient.postEvent(new Numbered(-2, &droppedDestroyed));
    EXPECT_EQ(patient.droppedEventCount(), 1u);
    EXPECT_EQ(droppedDestroyed.load(), 2);
    EXPECT_EQ(destroyed.load(), 0);
}

// Events still queued when the manager goes are released, neither dispatched nor completed.
TEST(EventManagerLifetime, DestructionReleasesQueuedEvents)
{
    std::atomic<int> destroyed{0};
    EventLog log;
    Receiver r("r", log);
    {
        EventManager events;
        events.addCompletionHandler(&r, &Receiver::onNumberedDone);
        events.postEvent(new Numbered(1, &destroyed));
        events.postEvent(new Numbered(2, &destroyed));
        events.tryProcessEvents();
        events.postEvent(new Numbered(3, &destroyed));
    }
    EXPECT_EQ(destroyed.load(), 3);
    EXPECT_EQ(log.joined(), "");
}

// Several threads post while the "audio" thread dispatches and this thread completes: every
// event is dispatched and completed exactly once, each poster's events in its order, and the
// completions in the order of the dispatches.
TEST(EventManagerThreads, ConcurrentPostersDispatchAndCompletion)
{
    constexpr int posters = 4;
    constexpr int perPoster = 5000;
    EventManager events(std::chrono::minutes(5));
    std::vector<std::pair<int, int>> dispatched;
    std::vector<std::pair<int, int>> completed;
    struct Sink
    {
        std::vector<std::pair<int, int>>& dispatched;
        std::vector<std::pair<int, int>>& completed;
        void onDispatch(Numbered& e) { dispatched.emplace_back(e.poster, e.number); }
        void onDone(Numbered& e) { completed.emplace_back(e.poster, e.number); }
    } sink{dispatched, completed};
    events.addHandler(&sink, &Sink::onDispatch);
    events.addCompletionHandler(&sink, &Sink::onDone);
    dispatched.reserve(posters * perPoster);

    std::atomic<bool> stopAudio{false};
    std::thread audio([&] {
        while (!stopAudio.load())
            events.tryProcessEvents();
        events.tryProcessEvents();
    });
    std::vector<std::thread> threads;
    for (int p = 0; p < posters; ++p) {
        threads.emplace_back([&events, p] {
            for (int i = 0; i < perPoster; ++i) {
                auto* e = new Numbered(i);
                e->poster = p;
                events.postEvent(e);
            }
        });
    }
    while (completed.size() < static_cast<size_t>(posters * perPoster))
        events.processEvents();
    for (auto& t : threads)
        t.join();
    stopAudio.store(true);
    audio.join();

    EXPECT_EQ(events.droppedEventCount(), 0u);
    ASSERT_EQ(dispatched.size(), completed.size());
    EXPECT_EQ(dispatched, completed);
    std::vector<int> next(posters, 0);
    for (const auto& [poster, number] : completed) {
        ASSERT_EQ(number, next[static_cast<size_t>(poster)]) << "poster " << poster;
        ++next[static_cast<size_t>(poster)];
    }
}

// A listener of another deck connects to and disconnects from a manager while that manager's
// thread dispatches: the permanent handler sees every event, and once `removeHandler` returns
// the listener's handler is never called again.
TEST(EventManagerThreads, HandlersChangeWhileAnotherThreadDispatches)
{
    EventManager events;
    struct Counter
    {
        std::atomic<int> calls{0};
        void onOther(Other&) { calls.fetch_add(1); }
    } permanent, listener;
    events.addHandler(&permanent, &Counter::onOther);

    std::atomic<int> dispatches{0};
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        while (!stop.load()) {
            Other e;
            events.dispatchEvent(e);
            dispatches.fetch_add(1);
        }
    });
    for (int round = 0; round < 300; ++round) {
        events.addHandler(&listener, &Counter::onOther);
        const int before = dispatches.load();
        while (dispatches.load() < before + 2)
            std::this_thread::yield();
        events.removeHandler(&listener, &Counter::onOther);
        const int callsAfterRemoval = listener.calls.load();
        const int after = dispatches.load();
        while (dispatches.load() < after + 2)
            std::this_thread::yield();
        ASSERT_EQ(listener.calls.load(), callsAfterRemoval) << "round " << round;
    }
    stop.store(true);
    audio.join();
    EXPECT_EQ(permanent.calls.load(), dispatches.load());
    EXPECT_GE(listener.calls.load(), 300);
    EXPECT_EQ(events.handlerCount<Other>(), 1u);
}

// A dispatch handler of the queue that posts to its own manager cannot be served (the queue is
// held by its own thread): the event is dropped and counted instead of deadlocking.
TEST(EventManagerDispatch, PostFromTheQueuedDispatchIsDropped)
{
    EventManager events;
    std::atomic<int> destroyed{0};
    struct Poster
    {
        EventManager& events;
        std::atomic<int>& destroyed;
        void onOther(Other&) { events.postEvent(new Numbered(1, &destroyed)); }
    } poster{events, destroyed};
    events.addHandler(&poster, &Poster::onOther);
    events.postEvent(new Other);
    events.tryProcessEvents();
    EXPECT_EQ(events.droppedEventCount(), 1u);
    EXPECT_EQ(destroyed.load(), 1);
    // Sent synchronously from outside the queued dispatch, the same handler posts normally.
    Other sent;
    events.dispatchEvent(sent);
    EXPECT_EQ(events.queuedEventCount(), 2);
}

// A handler may remove itself (or register others) while it runs, on its own thread.
TEST(EventManagerRegistry, HandlersChangeTheRegistryFromInsideACall)
{
    EventManager events;
    struct SelfRemover
    {
        EventManager& events;
        int calls = 0;
        void onOther(Other&)
        {
            ++calls;
            events.removeHandler(this, &SelfRemover::onOther);
            events.addCompletionHandler(this, &SelfRemover::onOtherDone);
        }
        void onOtherDone(Other&) { ++calls; }
    } remover{events};
    events.addHandler(&remover, &SelfRemover::onOther);
    events.postEvent(new Other);
    events.postEvent(new Other);
    events.tryProcessEvents();
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(events.handlerCount<Other>(), 0u);
    events.processEvents();
    EXPECT_EQ(remover.calls, 3);
    events.removeCompletionHandler(&remover, &SelfRemover::onOtherDone);
}

} // namespace
