#include "statemap/base/TaskQueue.h"

#include "Latch.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The pool runs follow-ups of every queue; finish them before the next test.
class TaskQueueTest : public ::testing::Test
{
protected:
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }
};

TEST_F(TaskQueueTest, TaskIntoAnIdleQueueRunsOnThePushingThreadBeforeEnqueueReturns)
{
    zul::TaskQueue queue;
    int owner = 0;
    std::thread::id ranOn;
    queue.enqueue(&owner, [&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(queue.pendingCount(), 0u);
}

// A task pushed while another runs waits for it and then runs on a pool thread.
TEST_F(TaskQueueTest, TaskPushedDuringARunningTaskWaitsForIt)
{
    zul::TaskQueue queue;
    basetest::Latch firstStarted(1), releaseFirst(1), secondDone(1);
    std::atomic<bool> firstEnded{false};
    std::atomic<bool> secondSawFirstEnded{false};
    std::thread pusher([&] {
        queue.enqueue(nullptr, [&] {
            firstStarted.countDown();
            releaseFirst.wait();
            firstEnded = true;
        });
    });
    ASSERT_TRUE(firstStarted.wait());
    queue.enqueue(nullptr, [&] {
        secondSawFirstEnded = firstEnded.load();
        secondDone.countDown();
    });
    // enqueue returned without running the second task.
    EXPECT_FALSE(secondDone.isOpen());
    EXPECT_EQ(queue.pendingCount(), 1u);
    releaseFirst.countDown();
    ASSERT_TRUE(secondDone.wait());
    EXPECT_TRUE(secondSawFirstEnded.load());
    pusher.join();
}

// Many producers: tasks never overlap, all run, and each producer's tasks run in its order.
TEST_F(TaskQueueTest, ManyProducersRunStrictlyOneAtATimeInOrder)
{
    constexpr int Producers = 8;
    constexpr int PerProducer = 300;
    auto queue = std::make_unique<zul::TaskQueue>();
    std::atomic<int> inFlight{0};
    std::atomic<int> maxInFlight{0};
    std::mutex orderMutex;
    std::vector<std::vector<int>> order(Producers);
    basetest::Latch allDone(Producers * PerProducer);

    std::vector<std::thread> producers;
    for (int p = 0; p < Producers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < PerProducer; ++i) {
                queue->enqueue(&order[p], [&, p, i] {
                    const int now = inFlight.fetch_add(1) + 1;
                    int seen = maxInFlight.load();
                    while (now > seen && !maxInFlight.compare_exchange_weak(seen, now)) {
                    }
                    {
                        std::lock_guard<std::mutex> lock(orderMutex);
                        order[p].push_back(i);
                    }
                    inFlight.fetch_sub(1);
                    allDone.countDown();
                });
            }
        });
    }
    for (auto& t : producers)
        t.join();
    ASSERT_TRUE(allDone.wait());
    EXPECT_EQ(maxInFlight.load(), 1);
    for (int p = 0; p < Producers; ++p) {
        ASSERT_EQ(order[p].size(), size_t(PerProducer));
        for (int i = 0; i < PerProducer; ++i)
            ASSERT_EQ(order[p][i], i) << "producer " << p;
    }
    queue.reset();
}

// Destroying the queue drops tasks not yet taken and waits for the running one to end.
TEST_F(TaskQueueTest, DestructionDropsPendingTasksAndWaitsForTheRunningOne)
{
    auto queue = std::make_unique<zul::TaskQueue>();
    basetest::Latch started(1), mayFinish(1);
    std::atomic<bool> firstFinished{false};
    std::atomic<bool> pendingRan{false};
    std::thread pusher([&] {
        queue->enqueue(nullptr, [&] {
            started.countDown();
            mayFinish.wait();
            firstFinished = true;
        });
    });
    ASSERT_TRUE(started.wait());
    // The pending task's captured guard lets the first task finish only once the destructor
    // drops it, i.e. while the destructor is already running.
    struct ReleaseOnDrop
    {
        explicit ReleaseOnDrop(basetest::Latch* l) : latch(l) {}
        ~ReleaseOnDrop() { latch->countDown(); }
        basetest::Latch* latch;
    };
    auto guard = std::make_shared<ReleaseOnDrop>(&mayFinish);
    queue->enqueue(nullptr, [&pendingRan, guard] { pendingRan = true; });
    guard.reset();
    queue.reset();
    EXPECT_TRUE(firstFinished.load());
    pusher.join();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_FALSE(pendingRan.load());
}

TEST_F(TaskQueueTest, ATaskMayDestroyItsOwnQueue)
{
    auto* queue = new zul::TaskQueue;
    std::atomic<bool> secondRan{false};
    queue->enqueue(nullptr, [&] {
        queue->enqueue(nullptr, [&] { secondRan = true; });
        delete queue;
    });
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_FALSE(secondRan.load());
}

TEST_F(TaskQueueTest, AnEmptyTaskThrowsAndTheQueueGoesOn)
{
    zul::TaskQueue queue;
    EXPECT_THROW(queue.enqueue(nullptr, std::function<void()>()), std::bad_function_call);
    QThreadPool::globalInstance()->waitForDone();
    bool ran = false;
    queue.enqueue(nullptr, [&] { ran = true; });
    EXPECT_TRUE(ran);
}

} // namespace
