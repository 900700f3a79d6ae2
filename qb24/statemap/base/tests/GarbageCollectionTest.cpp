#include "statemap/base/GarbageCollection.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"

#include "Latch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Records on which thread it was destroyed.
struct Recorder
{
    basetest::Latch destroyed{1};
    std::thread::id thread;
    QThread* qthread = nullptr;
};

struct Plain : zul::refcounted
{
    explicit Plain(Recorder* r) : recorder(r) {}
    ~Plain() override
    {
        recorder->thread = std::this_thread::get_id();
        recorder->destroyed.countDown();
    }
    Recorder* recorder;
};

struct QtObject : QObject, zul::refcounted
{
    explicit QtObject(Recorder* r) : recorder(r) {}
    ~QtObject() override
    {
        recorder->thread = std::this_thread::get_id();
        recorder->qthread = QThread::currentThread();
        recorder->destroyed.countDown();
    }
    Recorder* recorder;
};

struct Counted : zul::refcounted
{
    explicit Counted(std::atomic<int>* n) : n(n) {}
    ~Counted() override { n->fetch_add(1); }
    std::atomic<int>* n;
};

class PublishedCollector
{
public:
    explicit PublishedCollector(int periodMs) : collector(periodMs)
    {
        zul::GarbageCollection::setInstance(&collector);
    }
    ~PublishedCollector() { zul::GarbageCollection::setInstance(nullptr); }
    zul::GarbageCollection collector;
};

// Where a Qt object ends up being destroyed, depending on its thread and on the kind of drain.
enum class ObjectThread { RunningWorker, Main, FinishedWorker };
enum class DestroyedOn { Drainer, Worker, MainEventLoop };

struct QtRuleCase
{
    const char* name;
    ObjectThread objectThread;
    bool paced;
    DestroyedOn expected;
};

class QtDestructionRule : public ::testing::TestWithParam<QtRuleCase>
{
};

TEST_P(QtDestructionRule, DestroysOnTheRightThread)
{
    const QtRuleCase& c = GetParam();
    PublishedCollector gc(0);
    QThread worker;
    worker.start();
    if (c.objectThread == ObjectThread::FinishedWorker) {
        worker.quit();
        worker.wait();
    }
    Recorder rec;
    auto* obj = new QtObject(&rec);
    if (c.objectThread != ObjectThread::Main)
        obj->moveToThread(&worker);

    zul::refptr<QtObject>(obj).reset();
    ASSERT_FALSE(rec.destroyed.isOpen());

    std::thread::id drainer;
    std::thread t([&] {
        drainer = std::this_thread::get_id();
        gc.collector.processPending(c.paced);
    });
    t.join();

    switch (c.expected) {
    case DestroyedOn::Drainer:
        ASSERT_TRUE(rec.destroyed.isOpen());
        EXPECT_EQ(rec.thread, drainer);
        break;
    case DestroyedOn::Worker:
        ASSERT_TRUE(rec.destroyed.wait());
        EXPECT_EQ(rec.qthread, &worker);
        break;
    case DestroyedOn::MainEventLoop:
        EXPECT_FALSE(rec.destroyed.isOpen());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(rec.destroyed.isOpen());
        EXPECT_EQ(rec.thread, std::this_thread::get_id());
        break;
    }
    worker.quit();
    worker.wait();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QtDestructionRule,
    ::testing::Values(
        QtRuleCase{"WorkerPaced", ObjectThread::RunningWorker, true, DestroyedOn::Worker},
        QtRuleCase{"WorkerStopping", ObjectThread::RunningWorker, false, DestroyedOn::Worker},
        QtRuleCase{"MainPaced", ObjectThread::Main, true, DestroyedOn::MainEventLoop},
        QtRuleCase{"MainStopping", ObjectThread::Main, false, DestroyedOn::Drainer},
        QtRuleCase{"FinishedPaced", ObjectThread::FinishedWorker, true, DestroyedOn::Drainer},
        QtRuleCase{"FinishedStopping", ObjectThread::FinishedWorker, false, DestroyedOn::Drainer}),
    [](const ::testing::TestParamInfo<QtRuleCase>& info) { return std::string(info.param.name); });

TEST(GarbageCollection, RunningCollectorDestroysOnItsOwnThread)
{
    PublishedCollector gc(1);
    gc.collector.start();

    constexpr int Producers = 4;
    constexpr int PerProducer = 40;
    std::vector<Recorder> recorders(Producers * PerProducer);
    std::set<std::thread::id> producerIds;
    std::mutex idsMutex;
    std::vector<std::thread> producers;
    for (int p = 0; p < Producers; ++p) {
        producers.emplace_back([&, p] {
            {
                std::lock_guard<std::mutex> lock(idsMutex);
                producerIds.insert(std::this_thread::get_id());
            }
            for (int i = 0; i < PerProducer; ++i) {
                Recorder& r = recorders[p * PerProducer + i];
                zul::refptr<Plain> obj(new Plain(&r));
                obj.reset();
            }
        });
    }
    for (auto& t : producers)
        t.join();

    std::set<std::thread::id> destroyers;
    for (auto& r : recorders) {
        ASSERT_TRUE(r.destroyed.wait());
        destroyers.insert(r.thread);
    }
    ASSERT_EQ(destroyers.size(), 1u);
    EXPECT_EQ(producerIds.count(*destroyers.begin()), 0u);
    EXPECT_NE(*destroyers.begin(), std::this_thread::get_id());
    gc.collector.stop();
}

TEST(GarbageCollection, StopWakesThePacingAndDestroysEverythingQueued)
{
    // A period far longer than the test may take: only stop() can end the pauses.
    PublishedCollector gc(600000);
    gc.collector.start();
    std::atomic<int> destroyed{0};
    for (int i = 0; i < 5; ++i)
        zul::refptr<Counted>(new Counted(&destroyed)).reset();
    gc.collector.stop();
    EXPECT_EQ(destroyed.load(), 5);
    EXPECT_TRUE(gc.collector.isStopping());
    EXPECT_EQ(gc.collector.pendingCount(), 0);
}

TEST(GarbageCollection, AfterStopTheReleasingThreadDestroysAtOnce)
{
    PublishedCollector gc(1);
    gc.collector.start();
    gc.collector.stop();

    Recorder plain;
    Recorder qt;
    std::thread::id releaser;
    std::thread t([&] {
        releaser = std::this_thread::get_id();
        zul::refptr<Plain>(new Plain(&plain)).reset();
        EXPECT_TRUE(plain.destroyed.isOpen());
    });
    t.join();
    EXPECT_EQ(plain.thread, releaser);

    // A Qt object of the main thread too: the main loop is considered over.
    auto* obj = new QtObject(&qt);
    zul::refptr<QtObject> holder(obj);
    std::thread t2([&] {
        releaser = std::this_thread::get_id();
        holder.reset();
    });
    t2.join();
    ASSERT_TRUE(qt.destroyed.isOpen());
    EXPECT_EQ(qt.thread, releaser);
}

TEST(GarbageCollection, BacklogRaisesThePriorityUntilTheNextDrain)
{
    PublishedCollector gc(0);
    std::atomic<int> destroyed{0};
    for (int i = 1; i <= 103; ++i) {
        zul::refptr<Counted>(new Counted(&destroyed)).reset();
        const bool expectRaised = i >= 102;
        ASSERT_EQ(gc.collector.isPriorityRaised(), expectRaised) << "after " << i << " entries";
        ASSERT_EQ(gc.collector.priorityLevel(), expectRaised ? 5 : 0)
            << "after " << i << " entries";
    }
    EXPECT_TRUE(gc.collector.processPending(false));
    EXPECT_FALSE(gc.collector.isPriorityRaised());
    EXPECT_EQ(gc.collector.priorityLevel(), 0);
    EXPECT_EQ(destroyed.load(), 103);
}

TEST(GarbageCollection, DestructorDestroysWhatIsStillQueued)
{
    std::atomic<int> destroyed{0};
    zul::weakptr<Counted> weak;
    {
        PublishedCollector gc(0);
        auto* raw = new Counted(&destroyed);
        weak = raw;
        zul::refptr<Counted>(raw).reset();
        zul::refptr<Counted>(new Counted(&destroyed)).reset();
        EXPECT_EQ(destroyed.load(), 0);
    }
    EXPECT_EQ(destroyed.load(), 2);
    EXPECT_EQ(zul::GarbageCollection::instance(), nullptr);
    EXPECT_FALSE(weak.lock());
}

} // namespace
