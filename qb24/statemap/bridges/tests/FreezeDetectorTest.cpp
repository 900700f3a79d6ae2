#include "statemap/bridges/FreezeChecker.h"
#include "statemap/bridges/FreezeDetectorController.h"
#include "statemap/bridges/FreezeDetectorProbe.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <vector>

using namespace zulFreezeDetector;

namespace {

// Drives a checker by hand: one call of onCheckInterval() per simulated second.
struct ManualChecker
{
    ManualChecker()
        : checker([this](const QList<ProbePtr>& frozen) {
              reports.push_back(check);
              lastFrozen = frozen;
          })
    {}
    void tick()
    {
        ++check;
        checker.onCheckInterval();
    }
    FreezeChecker checker;
    int check = 0;
    std::vector<int> reports; // the checks that reported
    QList<ProbePtr> lastFrozen;
};

struct PingCase
{
    const char* name;
    int pingUntilCheck; // pinged before each check up to this one (0: never)
    int checks;
    int firstReport; // 0: never
};

class FreezeCheckerTiming : public ::testing::TestWithParam<PingCase>
{
};

TEST_P(FreezeCheckerTiming, ReportsAfterMoreThanTheTimeoutWithoutPings)
{
    const PingCase& c = GetParam();
    ManualChecker m;
    ProbePtr probe = Probe::makeShared(new Probe);
    m.checker.addProbe(probe);
    for (int i = 1; i <= c.checks; ++i) {
        if (i <= c.pingUntilCheck)
            probe->ping();
        m.tick();
    }
    if (c.firstReport == 0) {
        EXPECT_TRUE(m.reports.empty());
        return;
    }
    ASSERT_FALSE(m.reports.empty());
    EXPECT_EQ(m.reports.front(), c.firstReport);
    // Reported again on every following check.
    EXPECT_EQ(int(m.reports.size()), c.checks - c.firstReport + 1);
    ASSERT_EQ(m.lastFrozen.size(), 1);
    EXPECT_EQ(m.lastFrozen.front(), probe);
}

INSTANTIATE_TEST_SUITE_P(Cases, FreezeCheckerTiming,
                         ::testing::Values(PingCase{"PingedEverySecond", 200, 200, 0},
                                           PingCase{"NeverPinged", 0, 61, 0},
                                           PingCase{"NeverPingedReportedOn62nd", 0, 64, 62},
                                           PingCase{"StopsAfterFive", 5, 65, 0},
                                           PingCase{"StopsAfterFiveReportedOn66th", 5, 70, 66}),
                         [](const ::testing::TestParamInfo<PingCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(FreezeChecker, ReleasedProbesLeaveAtTheNextCheckAndAreNotReported)
{
    ManualChecker m;
    ProbePtr kept = Probe::makeShared(new Probe(2000));
    ProbePtr released = Probe::makeShared(new Probe(2000));
    m.checker.addProbe(released);
    m.checker.addProbe(kept);
    EXPECT_EQ(m.checker.probeCount(), 2);
    released.reset();
    for (int i = 0; i < 5; ++i)
        m.tick();
    EXPECT_EQ(m.checker.probeCount(), 1);
    EXPECT_EQ(m.checker.clockMs(), 5000);
    ASSERT_FALSE(m.reports.empty());
    EXPECT_EQ(m.lastFrozen, QList<ProbePtr>{kept});

    m.checker.removeProbe(kept);
    EXPECT_EQ(m.checker.probeCount(), 0);
}

TEST(FreezeDetectorProbes, TimerProbePingsFromItsThreadsEventLoop)
{
    auto probe = Probe::makeShared(new TimerProbe);
    probe->timer()->start();
    QSignalSpy fired(probe->timer(), &QTimer::timeout);
    ASSERT_TRUE(fired.wait(5000));
    EXPECT_GE(probe->pingCount(), 1);
}

TEST(FreezeDetectorProbes, ThreadPoolProbePingsOncePerPoolThreadAndStopsWithStuckThreads)
{
    auto pool = std::make_unique<QThreadPool>();
    pool->setMaxThreadCount(2);
    auto probe = Probe::makeShared(new ThreadPoolProbe(pool.get()));

    probe->onTriggerPing();
    pool->waitForDone();
    EXPECT_EQ(probe->pingCount(), 2);

    // Both threads stuck: the queued ping tasks cannot run.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    int blocked = 0;
    for (int i = 0; i < 2; ++i) {
        pool->start([&] {
            std::unique_lock<std::mutex> lock(m);
            ++blocked;
            cv.notify_all();
            cv.wait(lock, [&] { return release; });
        });
    }
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return blocked == 2; });
    }
    probe->onTriggerPing();
    EXPECT_EQ(probe->pingCount(), 2);
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    pool->waitForDone();
    EXPECT_EQ(probe->pingCount(), 4);

    // A destroyed pool: nothing is queued any more.
    pool.reset();
    probe->onTriggerPing();
    EXPECT_EQ(probe->pingCount(), 4);
}

TEST(FreezeDetectorProbes, ProbeTaskOfAReleasedProbeDoesNothing)
{
    auto probe = Probe::makeShared(new Probe);
    std::weak_ptr<Probe> weak = probe;
    ProbeTask task(weak);
    probe.reset();
    task.run();
    EXPECT_TRUE(weak.expired());
}

// The real controller: probes reach the checker on its thread, and a frozen probe is reported
// through the callback on "Freeze Checker Thread".
TEST(FreezeDetectorController, ReportsFrozenProbesOnTheCheckerThread)
{
    Controller* controller = Controller::instance();
    ASSERT_EQ(controller, Controller::instance());
    ASSERT_EQ(controller->parent(), QCoreApplication::instance());

    std::mutex m;
    std::condition_variable cv;
    QList<ProbePtr> reported;
    QString reportThread;
    controller->setFreezeCallback([&](const QList<ProbePtr>& frozen) {
        std::lock_guard<std::mutex> lock(m);
        reported = frozen;
        reportThread = QThread::currentThread()->objectName();
        cv.notify_all();
    });
    controller->start();

    ProbePtr probe = controller->createProbe(QStringLiteral("Main"));
    EXPECT_EQ(probe->objectName(), QStringLiteral("Main_probe"));
    ProbePtr alive = controller->createTimerProbe(QStringLiteral("File load"));
    EXPECT_EQ(alive->objectName(), QStringLiteral("File load_probe"));

    // Drive the checks on the checker thread instead of waiting a minute for its timer.
    FreezeChecker* checker = controller->checker();
    ASSERT_NE(checker, nullptr);
    for (int i = 0; i < 62; ++i) {
        alive->ping();
        QMetaObject::invokeMethod(checker, "onCheckInterval", Qt::BlockingQueuedConnection);
    }
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(
            cv.wait_for(lock, std::chrono::seconds(30), [&] { return !reported.isEmpty(); }));
        EXPECT_EQ(reported, QList<ProbePtr>{probe});
        EXPECT_EQ(reportThread, QStringLiteral("Freeze Checker Thread"));
    }
    controller->setFreezeCallback(nullptr);

    // A destroyed controller is replaced on the next use.
    delete controller;
    Controller* second = Controller::instance();
    EXPECT_NE(second, nullptr);
    EXPECT_NE(second->checker(), nullptr);
}

} // namespace
