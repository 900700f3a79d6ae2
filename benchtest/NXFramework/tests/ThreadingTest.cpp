// Events and signal words, threads, threaders, event pools and the thread pool, with real threads.
// No test sleeps: every wait is on an event or a condition with a time limit.
#include "Diagnostics/DebugTracer.h"
#include "TestSupport/NXTestSupport.h"
#include "Utilities/Threading/EventGatedThreader.h"
#include "Utilities/Threading/EventPool.h"
#include "Utilities/Threading/EventPoolEx.h"
#include "Utilities/Threading/ThreadPool.h"
#include "Utilities/Threading/Threader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace threading_test {

using NX::LEventData;
using NX::RCPtr;

// Waits (at most five seconds) until the condition holds.
bool WaitFor(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(Events, AutoAndManualResetTable)
{
    NX::Event autoReset(1);
    EXPECT_EQ(autoReset.Wait(0), LEventData::kTimedOut);
    autoReset.Set();
    autoReset.Set();
    EXPECT_EQ(autoReset.Wait(0), 0u);
    EXPECT_EQ(autoReset.Wait(0), LEventData::kTimedOut);
    NX::TrafficLight light;
    EXPECT_FALSE(light.IsSet());
    light.Set();
    EXPECT_TRUE(light.IsSet());
    EXPECT_TRUE(light.IsSet());
    light.Reset();
    EXPECT_FALSE(light.IsSet());
    RCPtr<LEventData> word(new LEventData);
    EXPECT_EQ(word->WaitBits(0, 1, 0), LEventData::kNothingToWaitFor);
    EXPECT_EQ(word->SetBits(0), 0);
}

TEST(Events, ModeTwoReleasesTheLowestBitFirst)
{
    RCPtr<LEventData> word(new LEventData);
    NX::Event low(word, 3), high(word, 9);
    high.Set();
    low.Set();
    const uint64_t both = (uint64_t(1) << 3) | (uint64_t(1) << 9);
    EXPECT_EQ(word->WaitBits(both, 2, 0), 3u);
    EXPECT_EQ(word->WaitBits(both, 2, 0), 9u);
    EXPECT_EQ(word->WaitBits(both, 2, 0), LEventData::kTimedOut);
}

TEST(Events, ShortRealTimeOutAndWakeFromAnotherThread)
{
    NX::Event event(1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(event.Wait(30), LEventData::kTimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(29));
    std::thread setter([&] {
        WaitFor([&] { return event.GetWaiterCount() == 1; });
        event.Set();
    });
    EXPECT_EQ(event.Wait(LEventData::kInfinite), 0u);
    setter.join();
}

TEST(Events, DestroyingAnEventReleasesItsWaiter)
{
    auto* event = new NX::Event(1);
    std::atomic<uint32_t> result{12345};
    std::thread waiter([&] { result = event->Wait(LEventData::kInfinite); });
    ASSERT_TRUE(WaitFor([&] { return event->GetWaiterCount() == 1; }));
    delete event;
    waiter.join();
    EXPECT_EQ(result.load(), 0u);
}

void* ReturnSeven(void* started)
{
    static_cast<NX::Event*>(started)->Set();
    return reinterpret_cast<void*>(7);
}

TEST(Threads, StartJoinAndExitCode)
{
    nxtest::AssertionCapture assertions;
    NX::Event started(1);
    NX::Thread thread(&ReturnSeven, &started);
    EXPECT_EQ(thread.GetExitCode(), -2);
    EXPECT_FALSE(thread.Join(0));
    thread.Start();
    thread.Start();
    EXPECT_EQ(started.Wait(5000), 0u);
    EXPECT_TRUE(thread.Join(5000));
    EXPECT_TRUE(thread.Join(0));
    EXPECT_EQ(thread.GetExitCode(), 7);
    EXPECT_TRUE(thread.HasExited());
    EXPECT_EQ(started.Wait(0), LEventData::kTimedOut);
    {
        NX::Thread neverStarted(&ReturnSeven, &started);
    }
    EXPECT_EQ(assertions.Count("Thread", 317), 1);
}

void* WaitForRelease(void* event)
{
    static_cast<NX::Event*>(event)->Wait(LEventData::kInfinite);
    return nullptr;
}

TEST(Threads, JoinWithTimeOutZeroOnARunningThreadTracesNothing)
{
    nxtest::TraceCapture trace;
    NX::Event release(1);
    NX::Thread thread(&WaitForRelease, &release);
    thread.Start();
    EXPECT_FALSE(thread.Join(0));
    EXPECT_FALSE(thread.Join(20));
    release.Set();
    EXPECT_TRUE(thread.Join(5000));
    ASSERT_EQ(trace.Lines().size(), 1u);
    EXPECT_NE(trace.Lines()[0].find("pthread_timedjoin_np timed out after 20 milliseconds"),
              std::string::npos);
}

// A worker that records its runs and can block until released.
class Worker : public NX::LThreadWorker
{
public:
    int DoWork(const RCPtr<NX::LRefCountedObject>& parameter) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++runs;
            lastParameter = parameter.Get();
        }
        running.Set();
        if (block)
            release.Wait(LEventData::kInfinite);
        return 5;
    }
    NX::String ToString() const override { return NX::String("test worker"); }
    std::mutex mutex;
    int runs = 0;
    const NX::LRefCountedObject* lastParameter = nullptr;
    bool block = false;
    NX::Event running{1};
    NX::Event release{1};
};

TEST(Threaders, TriggerRunsOnceAndSetsTheCompletionEventOnce)
{
    NX::RetriggerableThreader threader(NX::String("t"));
    RCPtr<Worker> worker(new Worker);
    worker->block = true;
    RCPtr<NX::LEvent> done(new NX::LEvent(true));
    done->Set();
    RCPtr<NX::LRefCountedObject> parameter(new NX::LRefCountedObject);
    ASSERT_EQ(threader.Trigger(worker, parameter, done, 5), NX::NX_OK);
    EXPECT_EQ(done->Wait(0), LEventData::kTimedOut);
    ASSERT_EQ(worker->running.Wait(5000), 0u);
    EXPECT_TRUE(threader.IsBusy());
    EXPECT_EQ(threader.Trigger(worker, parameter, 5), NX::NX_E_FAIL);
    worker->release.Set();
    ASSERT_EQ(done->Wait(5000), 0u);
    EXPECT_FALSE(threader.IsBusy());
    EXPECT_EQ(threader.GetLastResult(), 5);
    EXPECT_EQ(done->Wait(0), LEventData::kTimedOut);
    EXPECT_EQ(parameter->GetRefCount(), 1);
    worker->block = false;
    ASSERT_EQ(threader.Trigger(worker, parameter, done, 5), NX::NX_OK);
    ASSERT_EQ(done->Wait(5000), 0u);
    EXPECT_EQ(worker->runs, 2);
    EXPECT_STREQ(threader.ToString().GetString(), "t");
}

TEST(Threaders, OnlyTheFirstElevenRunsAreTraced)
{
    nxtest::TraceCapture trace;
    NX::RetriggerableThreader::ResetRunCount();
    NX::RetriggerableThreader threader;
    RCPtr<Worker> worker(new Worker);
    RCPtr<NX::LEvent> done(new NX::LEvent(true));
    for (int i = 0; i < 13; ++i) {
        ASSERT_EQ(threader.Trigger(worker, RCPtr<NX::LRefCountedObject>(), done, 5), NX::NX_OK);
        ASSERT_EQ(done->Wait(5000), 0u);
    }
    const std::vector<std::string> lines = trace.Lines();
    EXPECT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines.front(), "Entering: test worker");
    EXPECT_EQ(lines.back(), "Completed: test worker");
}

TEST(Threaders, RunWithoutWorkerTracesAndStillCompletes)
{
    nxtest::TraceCapture trace;
    nxtest::AssertionCapture assertions;
    NX::RetriggerableThreader threader(NX::String("empty"));
    RCPtr<NX::LEvent> done(new NX::LEvent(true));
    ASSERT_EQ(threader.Trigger(RCPtr<NX::LThreadWorker>(),
                               RCPtr<NX::LRefCountedObject>(new NX::LRefCountedObject), done, 5),
              NX::NX_OK);
    ASSERT_EQ(done->Wait(5000), 0u);
    EXPECT_EQ(trace.Lines().at(0), "RetriggerableThreader (empty) Missing mThreadWorkerRCPtr!!!!");
    EXPECT_EQ(trace.Lines().at(1).find("  mParamRCPtr->ToString = "), 0u);
    EXPECT_TRUE(assertions.Contains("Threader", 99));
}

TEST(Threaders, StoppingDuringARunLetsTheWorkerFinish)
{
    auto threader = std::make_unique<NX::RetriggerableThreader>();
    RCPtr<Worker> worker(new Worker);
    worker->block = true;
    RCPtr<NX::LEvent> done(new NX::LEvent(true));
    ASSERT_EQ(threader->Trigger(worker, RCPtr<NX::LRefCountedObject>(), done, 5), NX::NX_OK);
    ASSERT_EQ(worker->running.Wait(5000), 0u);
    std::thread releaser([&] { worker->release.Set(); });
    threader->Stop();
    releaser.join();
    EXPECT_EQ(done->Wait(0), 0u);
    EXPECT_EQ(threader->Trigger(worker, RCPtr<NX::LRefCountedObject>(), 5), NX::NX_E_FAIL);
}

TEST(Threaders, AThreadThatOutlivesTheStopTimeOutIsDetachedAndKeepsItsState)
{
    nxtest::AssertionCapture assertions;
    RCPtr<Worker> worker(new Worker);
    worker->block = true;
    RCPtr<NX::LEvent> done(new NX::LEvent(true));
    {
        NX::RetriggerableThreader threader;
        threader.SetStopTimeout(20);
        ASSERT_EQ(threader.Trigger(worker, RCPtr<NX::LRefCountedObject>(), done, 5), NX::NX_OK);
        ASSERT_EQ(worker->running.Wait(5000), 0u);
    }
    EXPECT_TRUE(assertions.Contains("Threader", 141));
    // The detached thread finishes its run on the state it kept and sets the completion event.
    worker->release.Set();
    EXPECT_EQ(done->Wait(5000), 0u);
}

// An owner whose last reference the worker drops during its own run: the threader is destroyed
// on its own thread.
class SelfOwner : public NX::LThreadWorker
{
public:
    int DoWork(const RCPtr<NX::LRefCountedObject>&) override
    {
        holder = nullptr;
        return 0;
    }
    NX::RetriggerableThreader threader;
    RCPtr<SelfOwner> holder;
};

TEST(Threaders, ThreaderDestroyedOnItsOwnThreadDoesNotWaitForItself)
{
    RCPtr<NX::LEvent> done(new NX::LEvent(true));
    SelfOwner* owner = new SelfOwner;
    owner->holder = owner;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(owner->threader.Trigger(RCPtr<NX::LThreadWorker>(owner),
                                      RCPtr<NX::LRefCountedObject>(), done, 5),
              NX::NX_OK);
    owner = nullptr;
    EXPECT_EQ(done->Wait(10000), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(Threaders, GatedThreaderRunsOnceMoreForSeveralSetsDuringARun)
{
    RCPtr<NX::LEvent> gate(new NX::LEvent(true));
    RCPtr<Worker> worker(new Worker);
    worker->block = true;
    {
        RCPtr<NX::LEventGatedThreader> gated(
            new NX::LEventGatedThreader(gate, worker, RCPtr<NX::LRefCountedObject>(), 5));
        gate->Set();
        ASSERT_EQ(worker->running.Wait(5000), 0u);
        gate->Set();
        gate->Set();
        gate->Set();
        worker->block = false;
        worker->release.Set();
        ASSERT_EQ(worker->running.Wait(5000), 0u);
        ASSERT_TRUE(WaitFor([&] { return !gated->IsRunning(); }));
        EXPECT_EQ(gate->Wait(0), LEventData::kTimedOut);
    }
    EXPECT_EQ(worker->runs, 2);
}

TEST(EventPools, WaitReportsTheLowestSetMember)
{
    NX::EventPool pool(3);
    EXPECT_EQ(pool.GetCount(), 3);
    pool.Set(2);
    pool.Set(1);
    pool.Set(1);
    EXPECT_EQ(pool.Wait(0), 1u);
    EXPECT_EQ(pool.Wait(0), 2u);
    EXPECT_EQ(pool.Wait(0), LEventData::kTimedOut);
    pool.GetEvent(0)->Set();
    EXPECT_EQ(pool.Wait(0), 0u);
    NX::EventPool empty(0);
    EXPECT_EQ(empty.Wait(0), LEventData::kNothingToWaitFor);
}

struct CallbackLog
{
    std::mutex mutex;
    std::vector<const NX::LEvent*> members;
    NX::Event called{1};
    static void Callback(void* context, const RCPtr<NX::LEvent>& member)
    {
        auto* log = static_cast<CallbackLog*>(context);
        {
            std::lock_guard<std::mutex> lock(log->mutex);
            log->members.push_back(member.Get());
        }
        log->called.Set();
    }
};

TEST(EventPools, ExtendedPoolAddsRemovesAndRenumbers)
{
    CallbackLog log;
    RCPtr<NX::LEventPoolEx> pool(new NX::LEventPoolEx(&CallbackLog::Callback, &log));
    RCPtr<NX::LEvent> one = pool->AddEvent();
    RCPtr<NX::LEvent> two = pool->AddEvent();
    RCPtr<NX::LEvent> three = pool->AddEvent();
    EXPECT_EQ(pool->GetCount(), 4);
    EXPECT_EQ(pool->RemoveEvent(two), NX::NX_OK);
    EXPECT_EQ(pool->GetCount(), 3);
    three->Set();
    ASSERT_EQ(log.called.Wait(5000), 0u);
    {
        std::lock_guard<std::mutex> lock(log.mutex);
        ASSERT_EQ(log.members.size(), 1u);
        EXPECT_EQ(log.members[0], three.Get());
    }
    EXPECT_EQ(pool->RemoveEvent(two), NX::NX_E_OUT_OF_RANGE);
    while (pool->GetCount() < 64)
        ASSERT_TRUE(pool->AddEvent());
    EXPECT_FALSE(pool->AddEvent());
    pool->StopThread();
}

// Work items of the thread pool: each records its name when it runs.
class Item : public NX::LThreadWorker
{
public:
    Item(std::vector<std::string>* order, std::mutex* mutex, std::string name,
         NX::Event* gate = nullptr)
        : mOrder(order), mMutex(mutex), mName(std::move(name)), mGate(gate)
    {}
    int DoWork(const RCPtr<NX::LRefCountedObject>&) override
    {
        started.Set();
        if (mGate)
            mGate->Wait(LEventData::kInfinite);
        std::lock_guard<std::mutex> lock(*mMutex);
        mOrder->push_back(mName);
        return 0;
    }
    NX::String ToString() const override { return NX::String(mName.c_str()); }
    NX::Event started{1};

private:
    std::vector<std::string>* mOrder;
    std::mutex* mMutex;
    std::string mName;
    NX::Event* mGate;
};

TEST(ThreadPool, OneWorkerRunsQueuedItemsByPriorityThenArrival)
{
    std::vector<std::string> order;
    std::mutex mutex;
    NX::Event gate(1);
    RCPtr<NX::LThreadPool> pool(new NX::LThreadPool(1, 7));
    RCPtr<Item> first(new Item(&order, &mutex, "first", &gate));
    pool->QueueWork(first, RCPtr<NX::LRefCountedObject>(), 5);
    ASSERT_EQ(first->started.Wait(5000), 0u);
    pool->QueueWork(RCPtr<Item>(new Item(&order, &mutex, "p5")), RCPtr<NX::LRefCountedObject>(), 5);
    pool->QueueWork(RCPtr<Item>(new Item(&order, &mutex, "p7")), RCPtr<NX::LRefCountedObject>(), 7);
    pool->QueueWork(RCPtr<Item>(new Item(&order, &mutex, "p3")), RCPtr<NX::LRefCountedObject>(), 3);
    pool->QueueWork(RCPtr<Item>(new Item(&order, &mutex, "p5b")), RCPtr<NX::LRefCountedObject>(),
                    5);
    EXPECT_EQ(pool->GetQueuedCount(), 4);
    gate.Set();
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return order.size() == 5;
    }));
    EXPECT_EQ(order, (std::vector<std::string>{"first", "p7", "p5", "p5b", "p3"}));
    pool->Shutdown();
}

TEST(ThreadPool, EqualPrioritiesRunInPostingOrderAndShutdownDropsTheQueue)
{
    std::vector<std::string> order;
    std::mutex mutex;
    NX::Event gate(1);
    RCPtr<NX::LThreadPool> pool(new NX::LThreadPool(1, 7));
    for (const char* name : {"a", "b", "c"})
        pool->QueueWork(RCPtr<Item>(new Item(&order, &mutex, name)), RCPtr<NX::LRefCountedObject>(),
                        5);
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return order.size() == 3;
    }));
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
    RCPtr<Item> blocker(new Item(&order, &mutex, "blocker", &gate));
    pool->QueueWork(blocker, RCPtr<NX::LRefCountedObject>(), 5);
    ASSERT_EQ(blocker->started.Wait(5000), 0u);
    pool->QueueWork(RCPtr<Item>(new Item(&order, &mutex, "dropped")),
                    RCPtr<NX::LRefCountedObject>(), 5);
    std::thread opener([&] { gate.Set(); });
    pool->Shutdown();
    opener.join();
    pool->QueueWork(RCPtr<Item>(new Item(&order, &mutex, "after")), RCPtr<NX::LRefCountedObject>(),
                    5);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "blocker"}));
}

TEST(ThreadPool, PostingFromManyThreadsRunsEveryItemOnce)
{
    std::vector<std::string> order;
    std::mutex mutex;
    RCPtr<NX::LThreadPool> pool(new NX::LThreadPool(2, 7));
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                pool->QueueWork(RCPtr<Item>(new Item(&order, &mutex, std::to_string(t * 100 + i))),
                                RCPtr<NX::LRefCountedObject>(), i % 3);
        });
    for (auto& p : posters)
        p.join();
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return order.size() == 200;
    }));
    std::sort(order.begin(), order.end());
    EXPECT_EQ(std::unique(order.begin(), order.end()), order.end());
    pool->Shutdown();
}

} // namespace threading_test
