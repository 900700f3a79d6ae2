#include "statemap/base/Notifier.h"

#include "Latch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct TrackChanged
{
    int id;
};
struct ListAdded
{
    std::string name;
};

class Listener : public zul::Notifier::Observer
{
public:
    void onTrack(const TrackChanged& n)
    {
        tracks.push_back(n.id);
        threads.push_back(std::this_thread::get_id());
    }
    void onList(const ListAdded& n) { lists.push_back(n.name); }
    std::vector<int> tracks;
    std::vector<std::string> lists;
    std::vector<std::thread::id> threads;
};

TEST(Notifier, DispatchesByTypeAndSubscribesOnce)
{
    auto notifier = std::make_shared<zul::Notifier>();
    Listener l;
    notifier->subscribe(&l, &Listener::onTrack);
    notifier->subscribe(&l, &Listener::onTrack);
    notifier->subscribe(&l, &Listener::onList);
    EXPECT_EQ(notifier->handlerCount<TrackChanged>(), 1u);

    notifier->notify(TrackChanged{3});
    notifier->notify(ListAdded{"Crate"});
    notifier->notify(42); // nobody listens to int
    EXPECT_EQ(l.tracks, std::vector<int>{3});
    EXPECT_EQ(l.lists, std::vector<std::string>{"Crate"});
}

TEST(Notifier, RequiresSharedOwnership)
{
    zul::Notifier notifier;
    Listener l;
    EXPECT_THROW(notifier.subscribe(&l, &Listener::onTrack), std::bad_weak_ptr);
}

TEST(Notifier, DepartedObserverGetsNothingAndItsHandlersGo)
{
    auto notifier = std::make_shared<zul::Notifier>();
    Listener stays;
    notifier->subscribe(&stays, &Listener::onTrack);
    {
        auto leaves = std::make_unique<Listener>();
        notifier->subscribe(leaves.get(), &Listener::onTrack);
        notifier->subscribe(leaves.get(), &Listener::onList);
        notifier->notify(TrackChanged{1});
        EXPECT_EQ(leaves->tracks.size(), 1u);
    }
    EXPECT_EQ(notifier->handlerCount<TrackChanged>(), 2u); // disabled, erased lazily
    notifier->notify(TrackChanged{2});
    EXPECT_EQ(notifier->handlerCount<TrackChanged>(), 1u);
    EXPECT_EQ(notifier->handlerCount<ListAdded>(), 0u);
    EXPECT_EQ(stays.tracks, (std::vector<int>{1, 2}));
}

TEST(Notifier, ObserverOutlivingTheNotifierLeavesCleanly)
{
    Listener l;
    {
        auto notifier = std::make_shared<zul::Notifier>();
        notifier->subscribe(&l, &Listener::onTrack);
    }
    EXPECT_TRUE(l.tracks.empty());
    l.unsubscribeFromAll();
    // The listener is left usable: a new notifier reaches it, once.
    auto next = std::make_shared<zul::Notifier>();
    next->subscribe(&l, &Listener::onTrack);
    next->notify(TrackChanged{7});
    EXPECT_EQ(l.tracks, std::vector<int>{7});
    EXPECT_EQ(next->handlerCount<TrackChanged>(), 1u);
}

TEST(Notifier, HandlersRunOnTheNotifyingThread)
{
    auto notifier = std::make_shared<zul::Notifier>();
    Listener l;
    notifier->subscribe(&l, &Listener::onTrack);
    std::thread::id notifierThread;
    std::thread t([&] {
        notifierThread = std::this_thread::get_id();
        notifier->notify(TrackChanged{9});
    });
    t.join();
    ASSERT_EQ(l.threads.size(), 1u);
    EXPECT_EQ(l.threads.front(), notifierThread);
}

// An observer that leaves while its handler runs on another thread: the leaving waits for that
// call, and nothing reaches the observer afterwards.
class SlowListener : public zul::Notifier::Observer
{
public:
    ~SlowListener() override { unsubscribeFromAll(); }
    void onTrack(const TrackChanged&)
    {
        entered.countDown();
        mayReturn.wait();
        returned = true;
    }
    basetest::Latch entered{1};
    basetest::Latch mayReturn{1};
    std::atomic<bool> returned{false};
};

TEST(Notifier, LeavingWaitsForARunningCallOnAnotherThread)
{
    auto notifier = std::make_shared<zul::Notifier>();
    auto listener = std::make_unique<SlowListener>();
    notifier->subscribe(listener.get(), &SlowListener::onTrack);
    std::thread t([&] { notifier->notify(TrackChanged{1}); });
    ASSERT_TRUE(listener->entered.wait());
    std::atomic<bool> returnedBeforeLeaving{false};
    std::thread leaver([&] {
        listener->unsubscribeFromAll();
        returnedBeforeLeaving = listener->returned.load();
    });
    listener->mayReturn.countDown();
    leaver.join();
    t.join();
    EXPECT_TRUE(returnedBeforeLeaving.load());
    listener.reset();
    notifier->notify(TrackChanged{2});
    EXPECT_EQ(notifier->handlerCount<TrackChanged>(), 0u);
}

// A handler that notifies the same notifier again, while a departed observer is queued, and an
// observer that leaves from inside its own handler: neither deadlocks.
class Reentrant : public zul::Notifier::Observer
{
public:
    explicit Reentrant(std::shared_ptr<zul::Notifier> n) : notifier(std::move(n)) {}
    void onTrack(const TrackChanged& t)
    {
        if (t.id == 1) {
            victim.reset(); // queued as departed while this dispatch runs
            notifier->notify(ListAdded{"nested"});
        }
        if (t.id == 2)
            unsubscribeFromAll();
        ++calls;
    }
    void onList(const ListAdded&) { ++lists; }
    std::shared_ptr<zul::Notifier> notifier;
    std::unique_ptr<Listener> victim = std::make_unique<Listener>();
    int calls = 0;
    int lists = 0;
};

TEST(Notifier, ReentrantNotifyAndLeavingFromAHandlerDoNotDeadlock)
{
    auto notifier = std::make_shared<zul::Notifier>();
    Reentrant r(notifier);
    notifier->subscribe(&r, &Reentrant::onTrack);
    notifier->subscribe(&r, &Reentrant::onList);
    notifier->subscribe(r.victim.get(), &Listener::onList);
    notifier->notify(TrackChanged{1});
    EXPECT_EQ(r.lists, 1);
    notifier->notify(TrackChanged{2});
    notifier->notify(TrackChanged{3});
    EXPECT_EQ(r.calls, 2);
    EXPECT_EQ(notifier->handlerCount<TrackChanged>(), 0u);
    EXPECT_EQ(notifier->handlerCount<ListAdded>(), 0u);
}

TEST(Notifier, DeferredNotificationsFollowTheOutcomeOfTheirUnit)
{
    auto notifier = std::make_shared<zul::Notifier>();
    Listener l;
    notifier->subscribe(&l, &Listener::onTrack);
    notifier->notifyDeferred(1, TrackChanged{10});
    notifier->notifyDeferred(2, TrackChanged{20});
    notifier->notifyDeferred(1, TrackChanged{11});
    EXPECT_TRUE(l.tracks.empty());
    notifier->discardDeferred(2);
    notifier->commitDeferred(1);
    EXPECT_EQ(l.tracks, (std::vector<int>{10, 11}));
    notifier->commitDeferred(2);
    notifier->commitDeferred(1);
    EXPECT_EQ(l.tracks, (std::vector<int>{10, 11}));
}

} // namespace
