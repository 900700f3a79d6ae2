#include "statemap/base/GarbageCollection.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"

#include "Latch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct Tracked : zul::refcounted
{
    explicit Tracked(std::atomic<int>* destroyed = nullptr) : destroyed(destroyed) {}
    ~Tracked() override
    {
        magic = 0;
        if (destroyed)
            destroyed->fetch_add(1);
    }
    std::atomic<int>* destroyed;
    std::atomic<int> magic{0x5a5a};
};

struct Unrelated : zul::refcounted
{
};

// An interface with its own counted base, implemented next to the standard counting: both
// bases share one count through the virtual base.
struct IValue : virtual zul::Irefcounted
{
    virtual int value() const = 0;
};

struct ValueImpl : zul::refcounted, IValue
{
    explicit ValueImpl(std::atomic<int>* destroyed) : destroyed(destroyed) {}
    ~ValueImpl() override { destroyed->fetch_add(1); }
    int value() const override { return 7; }
    std::atomic<int>* destroyed;
};

// Publishes a collector that is not started, so the tests drain it themselves.
class CollectorFixture : public ::testing::Test
{
protected:
    void SetUp() override { zul::GarbageCollection::setInstance(&collector); }
    void TearDown() override { zul::GarbageCollection::setInstance(nullptr); }

    zul::GarbageCollection collector{0};
    std::atomic<int> destroyed{0};
};

TEST(Refcounted, FreshObjectIsUnownedButVisibleThroughWeakPointers)
{
    std::atomic<int> destroyed{0};
    auto* raw = new Tracked(&destroyed);
    EXPECT_EQ(raw->refCount(), 0);
    zul::weakptr<Tracked> weak(raw);
    EXPECT_EQ(weak.get(), raw);
    EXPECT_EQ(zul::weak_pointer_cast<Unrelated>(weak).get(), nullptr);
    EXPECT_EQ(zul::weak_pointer_cast<zul::refcounted>(weak).get(), raw);
    {
        zul::refptr<Tracked> strong(raw);
        EXPECT_EQ(raw->refCount(), 1);
        zul::refptr<Tracked> locked = weak.lock();
        EXPECT_EQ(locked.get(), raw);
        EXPECT_EQ(raw->refCount(), 2);
    }
    // No collector is published: the last release destroys at once.
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_FALSE(weak.lock());
    EXPECT_FALSE(weak.isNull()); // the block outlives the object
}

TEST(Refcounted, DirectReleaseDeletesAtOnce)
{
    std::atomic<int> destroyed{0};
    auto* raw = new Tracked(&destroyed);
    zul::weakptr<Tracked> weak(raw);
    raw->retain();
    EXPECT_EQ(raw->incrementRefCount(), 1);
    EXPECT_EQ(raw->decrementRefCount(), 2);
    raw->release();
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_EQ(weak.get(), nullptr);
}

TEST(Refcounted, InterfacePointersShareOneCount)
{
    std::atomic<int> destroyed{0};
    auto* impl = new ValueImpl(&destroyed);
    zul::refptr<ValueImpl> a(impl);
    zul::refptr<IValue> b(impl);
    zul::refptr<zul::Irefcounted> c(b.get());
    EXPECT_EQ(impl->refCount(), 3);
    zul::weakptr<IValue> weak(b);
    EXPECT_EQ(weak.lock()->value(), 7);
    a.reset();
    c.reset();
    EXPECT_EQ(destroyed.load(), 0);
    EXPECT_EQ(zul::dynamic_pointer_cast<ValueImpl>(b).get(), impl);
    b.reset();
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_FALSE(weak.lock());
}

TEST(Refcounted, AssignmentAndMovesKeepCountsExact)
{
    std::atomic<int> destroyed{0};
    zul::refptr<Tracked> a(new Tracked(&destroyed));
    zul::refptr<Tracked> b(new Tracked(&destroyed));
    a = a; // self-assignment keeps the object
    EXPECT_EQ(a->refCount(), 1);
    a = b;
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_EQ(b->refCount(), 2);
    zul::refptr<Tracked> c(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(c->refCount(), 2);
    zul::refptr<zul::refcounted> base = std::move(c);
    EXPECT_EQ(b->refCount(), 2);
    base = nullptr;
    b = nullptr;
    EXPECT_EQ(destroyed.load(), 2);
}

TEST_F(CollectorFixture, LastReleaseQueuesAndWeakPointersStopAtOnce)
{
    auto* raw = new Tracked(&destroyed);
    zul::weakptr<Tracked> weak(raw);
    zul::refptr<Tracked> strong(raw);
    strong.reset();
    EXPECT_EQ(destroyed.load(), 0);
    EXPECT_EQ(collector.pendingCount(), 1);
    EXPECT_EQ(raw->refCount(), 1); // the collector's own reference
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_FALSE(weak.lock());

    EXPECT_TRUE(collector.processPending(false));
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_EQ(collector.pendingCount(), 0);
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_FALSE(collector.processPending(false));
}

TEST_F(CollectorFixture, RevivalBeforeCollectionKeepsTheObject)
{
    auto* raw = new Tracked(&destroyed);
    zul::weakptr<Tracked> weak(raw);
    zul::refptr<Tracked>(raw).reset();
    ASSERT_EQ(weak.get(), nullptr);

    zul::refptr<Tracked> revived(raw);
    EXPECT_EQ(weak.get(), raw);
    EXPECT_TRUE(collector.processPending(true)); // period 0: no pause
    EXPECT_EQ(destroyed.load(), 0);
    EXPECT_EQ(raw->refCount(), 1);
    EXPECT_EQ(weak.lock().get(), raw);

    revived.reset();
    EXPECT_EQ(weak.get(), nullptr);
    collector.processPending(true);
    EXPECT_EQ(destroyed.load(), 1);
}

// Weak pointers lock the object on several threads while the owners drop it and a running
// collector destroys it. A lock must either fail or return a live object; every object is
// destroyed exactly once.
TEST(RefcountedRaces, LockRacesTheCollectorsFinalRelease)
{
    zul::GarbageCollection collector(0);
    zul::GarbageCollection::setInstance(&collector);
    collector.start();

    constexpr int Objects = 300;
    constexpr int Lockers = 3;
    std::atomic<int> destroyed{0};
    std::atomic<int> deadSeen{0};
    for (int i = 0; i < Objects; ++i) {
        auto* raw = new Tracked(&destroyed);
        zul::refptr<Tracked> owner(raw);
        zul::weakptr<Tracked> weak(owner);
        basetest::Latch go(1);
        std::vector<std::thread> lockers;
        for (int t = 0; t < Lockers; ++t) {
            lockers.emplace_back([&] {
                go.wait();
                for (int k = 0; k < 200; ++k) {
                    zul::refptr<Tracked> p = weak.lock();
                    if (p && p->magic.load() != 0x5a5a)
                        deadSeen.fetch_add(1);
                }
            });
        }
        go.countDown();
        owner.reset();
        for (auto& th : lockers)
            th.join();
    }
    collector.stop();
    zul::GarbageCollection::setInstance(nullptr);
    EXPECT_EQ(deadSeen.load(), 0);
    EXPECT_EQ(destroyed.load(), Objects);
}

// Many threads copy and drop references to shared objects; the counts stay exact.
TEST(RefcountedRaces, RetainReleaseFromManyThreadsKeepsCountsExact)
{
    std::atomic<int> destroyed{0};
    constexpr int Threads = 6;
    std::vector<zul::refptr<Tracked>> shared;
    for (int i = 0; i < 8; ++i)
        shared.emplace_back(new Tracked(&destroyed));
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&shared] {
            for (int k = 0; k < 20000; ++k) {
                zul::refptr<Tracked> copy = shared[k % shared.size()];
                zul::refptr<Tracked> second = copy;
                zul::weakptr<Tracked> weak(second);
                second = weak.lock();
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (const auto& p : shared)
        EXPECT_EQ(p->refCount(), 1);
    shared.clear();
    EXPECT_EQ(destroyed.load(), 8);
}

} // namespace
