#include "statemap/base/CpuAffinity.h"
#include "statemap/base/ShutdownWaits.h"
#include "statemap/base/Thread.h"

#include "testsupport/LogCapture.h"

#include "Latch.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sched.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {

// Waits for work until stop is requested, as the program's worker threads do.
class WaitingThread : public zul::Thread
{
public:
    explicit WaitingThread(int level = 5) : zul::Thread(level) {}
    ~WaitingThread() override { stop(); }

    std::atomic<int> runs{0};
    basetest::Latch started{1};
    std::atomic<int> policy{-1};
    std::atomic<int> priority{-1};

protected:
    void run() override
    {
        int pol = 0;
        sched_param param{};
        pthread_getschedparam(pthread_self(), &pol, &param);
        policy = pol;
        priority = param.sched_priority;
        runs.fetch_add(1);
        started.countDown();
        std::unique_lock<std::mutex> lock(mutex());
        condition().wait(lock, [this] { return isStopRequested(); });
    }
};

TEST(Thread, StopWithoutStartAndTwiceIsHarmless)
{
    WaitingThread t;
    EXPECT_TRUE(t.stop());
    EXPECT_TRUE(t.stop());
    EXPECT_EQ(t.state(), zul::Thread::Idle);
    EXPECT_EQ(t.runs.load(), 0);
}

TEST(Thread, StartStopAndRestart)
{
    WaitingThread t;
    for (int round = 1; round <= 3; ++round) {
        t.started.reset(1);
        t.start();
        ASSERT_TRUE(t.started.wait());
        EXPECT_EQ(t.state(), zul::Thread::Started);
        EXPECT_FALSE(t.isStopRequested());
        EXPECT_TRUE(t.stop());
        EXPECT_EQ(t.state(), zul::Thread::Idle);
        EXPECT_TRUE(t.isStopRequested());
        EXPECT_EQ(t.runs.load(), round);
    }
}

class SelfStoppingThread : public zul::Thread
{
public:
    ~SelfStoppingThread() override { stop(); }
    std::atomic<bool> result{false};
    std::atomic<bool> bodyFinished{false};
    basetest::Latch stopped{1};

protected:
    void run() override
    {
        result = stop();
        bodyFinished = true;
        stopped.countDown();
    }
};

TEST(Thread, StopFromInsideTheBodyIsLoggedNotJoined)
{
    qbtest::LogCapture catcher;
    SelfStoppingThread t;
    t.start();
    ASSERT_TRUE(t.stopped.wait());
    EXPECT_NE(t.state(), zul::Thread::Idle); // the body's own stop did not reset the state
    t.stop();                                // joins from outside
    EXPECT_EQ(t.state(), zul::Thread::Idle);
    EXPECT_TRUE(t.result.load());
    EXPECT_TRUE(t.bodyFinished.load());
    const QStringList messages = catcher.warnings();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().contains("caught exception stopping the thread"));
    EXPECT_TRUE(messages.front().contains("SelfStoppingThread"));
    EXPECT_TRUE(messages.front().contains("boost thread: trying joining itself"));
}

class ThrowingThread : public zul::Thread
{
protected:
    void run() override { throw std::runtime_error("body failed"); }
};

TEST(Thread, ExceptionInTheBodyIsLoggedAndTheThreadFinishes)
{
    qbtest::LogCapture catcher;
    ThrowingThread t;
    t.start();
    t.stop();
    EXPECT_TRUE(catcher.warnings().contains("general exception in _run()"));
    EXPECT_EQ(t.state(), zul::Thread::Idle);
}

class RecordingInitializer : public zul::Thread::ThreadInitializer
{
public:
    void threadStarted(int tag) override
    {
        startedTag = tag;
        startedOn = std::this_thread::get_id();
    }
    void threadFinished(int tag) override { finishedTag = tag; }
    std::atomic<int> startedTag{0};
    std::atomic<int> finishedTag{0};
    std::thread::id startedOn;
};

TEST(Thread, InitializerHooksRunOnTheNewThreadWithTheTag)
{
    zul::refptr<RecordingInitializer> init(new RecordingInitializer);
    zul::Thread::setThreadInitializer(init);
    {
        WaitingThread t;
        t.setInitializerTag(42);
        t.start();
        ASSERT_TRUE(t.started.wait());
        t.stop();
    }
    zul::Thread::setThreadInitializer(nullptr);
    EXPECT_EQ(init->startedTag.load(), 42);
    EXPECT_EQ(init->finishedTag.load(), 42);
    EXPECT_NE(init->startedOn, std::this_thread::get_id());
}

struct LevelCase
{
    int level;
    int fifoMin;
    int fifoMax;
    int policy;
    int priority;
};

class PriorityLevels : public ::testing::TestWithParam<LevelCase>
{
};

TEST_P(PriorityLevels, MapToPolicyAndPriority)
{
    const LevelCase& c = GetParam();
    const zul::SchedulingParameters p = zul::schedulingForLevel(c.level, c.fifoMin, c.fifoMax);
    EXPECT_EQ(p.policy, c.policy);
    EXPECT_EQ(p.priority, c.priority);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, PriorityLevels,
    ::testing::Values(LevelCase{0, 1, 99, SCHED_BATCH, 0}, LevelCase{5, 1, 99, SCHED_BATCH, 0},
                      LevelCase{8, 1, 99, SCHED_BATCH, 0}, LevelCase{9, 1, 99, SCHED_FIFO, 41},
                      LevelCase{10, 1, 99, SCHED_FIFO, 45}, LevelCase{11, 1, 99, SCHED_FIFO, 49},
                      LevelCase{12, 1, 99, SCHED_FIFO, 49}, LevelCase{9, 1, 20, SCHED_FIFO, 17},
                      LevelCase{11, 1, 20, SCHED_FIFO, 20}, LevelCase{9, 45, 99, SCHED_FIFO, 45}));

// A real-time level needs privileges the test may not have: either it applies, or the failure
// is logged and the thread runs anyway with its previous scheduling.
TEST(Thread, RealTimeLevelAppliesOrIsIgnored)
{
    WaitingThread t(11);
    t.start();
    ASSERT_TRUE(t.started.wait());
    if (t.policy.load() == SCHED_FIFO)
        EXPECT_EQ(t.priority.load(), zul::schedulingForLevel(11).priority);
    else
        EXPECT_NE(t.policy.load(), SCHED_FIFO);
    t.setPriority(0);
    EXPECT_EQ(t.priorityLevel(), 0);
    t.stop();
}

TEST(Thread, LevelZeroRunsUnderBatchScheduling)
{
    WaitingThread t(0);
    t.start();
    ASSERT_TRUE(t.started.wait());
    EXPECT_EQ(t.policy.load(), SCHED_BATCH);
    t.stop();
}

// CPU numbers wrap around the CPUs online; a CPU this thread may not use is refused quietly.
TEST(CpuAffinity, PinsToTheCpuModuloTheCpusOnline)
{
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    const int requests[] = {0, 1, int(online), int(online) + 1, 1000, 5000};
    for (int request : requests) {
        std::thread t([&] {
            const int expected = int(request % online);
            // Whether pinning is allowed depends on the machine (cgroup cpusets, taskset
            // masks); a refusal must only be reported, and a success must pin to the right CPU.
            const bool pinned = zul::setCpuAffinity(request);
            if (pinned) {
                cpu_set_t now;
                CPU_ZERO(&now);
                pthread_getaffinity_np(pthread_self(), sizeof(now), &now);
                EXPECT_EQ(CPU_COUNT(&now), 1);
                EXPECT_TRUE(CPU_ISSET(expected, &now)) << "cpu " << request;
            }
        });
        t.join();
    }
}

} // namespace

TEST(ShutdownWaits, AWorkerThatDoesNotEndInTimeIsReportedCountedAndLeftRunning)
{
    const int limit = zul::ShutdownWaits::limitMs();
    zul::ShutdownWaits::setLimitMs(50);
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        std::unique_lock<std::mutex> lock(mutex);
        released.wait(lock, [&] { return release; });
    }));
    worker->start();
    const int before = zul::ShutdownWaits::workersLeftRunning();
    qbtest::LogCapture log;
    EXPECT_FALSE(zul::ShutdownWaits::waitForThread(*worker, "The test's worker"));
    EXPECT_EQ(zul::ShutdownWaits::workersLeftRunning(), before + 1);
    EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("The test's worker did not end")), 1);
    EXPECT_TRUE(worker->isRunning());
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    released.notify_all();
    // A worker that ends within the limit is waited for without a word.
    zul::ShutdownWaits::setLimitMs(30000);
    EXPECT_TRUE(zul::ShutdownWaits::waitForThread(*worker, "The test's worker"));
    EXPECT_EQ(zul::ShutdownWaits::workersLeftRunning(), before + 1);
    zul::ShutdownWaits::setLimitMs(limit);
}
