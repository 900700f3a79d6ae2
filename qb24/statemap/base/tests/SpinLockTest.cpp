#include "statemap/base/SpinLock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(SpinLock, OwnerReentersAndOnlyTheOuterLockerReleases)
{
    SpinLock lock;
    {
        SpinLock::Locker outer(lock);
        EXPECT_TRUE(outer.acquiredHere());
        {
            SpinLock::Locker inner(lock);
            EXPECT_FALSE(inner.acquiredHere());
        }
        EXPECT_TRUE(lock.isLocked());
    }
    EXPECT_FALSE(lock.isLocked());
    EXPECT_EQ(lock.owner(), nullptr);
}

TEST(SpinLock, UnlockingAFreeLockThrows)
{
    SpinLock lock;
    try {
        lock.unlock();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "testAndSetOrdered failed in SpinLock::unlock");
    }
    EXPECT_FALSE(lock.isLocked());
}

TEST(SpinLock, ExcludesOtherThreads)
{
    SpinLock lock;
    long counter = 0; // deliberately not atomic: the lock protects it
    constexpr int Threads = 4;
    constexpr int Rounds = 50000;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < Rounds; ++i) {
                SpinLock::Locker outer(lock);
                SpinLock::Locker nested(lock);
                ++counter;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, long(Threads) * Rounds);
    EXPECT_FALSE(lock.isLocked());
}

} // namespace
