// The analysis manager with real analyzer processes (the scripted test analyzer) over its real
// local socket: every script of the analyzer, stopping, the token check, the pool's replacement
// rules, CPU pinning and the quit message at destruction.
#include "didiro/analysis/AnalysisJob.h"
#include "didiro/analysis/AnalysisManager.h"
#include "didiro/analysis/zulOfflineAnalysisProtocol.h"
#include "testsupport/TempDir.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

#include <sched.h>
#include <unistd.h>

namespace P = zulOfflineAnalysisProtocol;

namespace {

constexpr int kWaitMs = 15000;

// Spies on every signal of a job, attached before the job is queued.
struct JobSpies
{
    explicit JobSpies(AnalysisJob* job)
        : started(job, &AnalysisJob::started), stopped(job, &AnalysisJob::stopped),
          finished(job, &AnalysisJob::finished), error(job, &AnalysisJob::error),
          progress(job, &AnalysisJob::progress), beat(job, &AnalysisJob::beatDataChunkReceived),
          track(job, &AnalysisJob::trackDataChunkReceived),
          overview(job, &AnalysisJob::overviewWaveChunkReceived),
          highRes(job, &AnalysisJob::highResolutionWaveChunkReceived),
          destroyed(job, &QObject::destroyed)
    {}
    QSignalSpy started, stopped, finished, error, progress, beat, track, overview, highRes,
        destroyed;
};

// Whether the spy has seen its signal: at once when it came before the call, else waiting for it.
bool arrived(QSignalSpy& spy)
{
    return !spy.isEmpty() || spy.wait(kWaitMs);
}

// A job handed to the manager with its spies.
struct QueuedJob
{
    AnalysisJob* job;
    std::unique_ptr<JobSpies> spies;
};

class AnalysisFixture : public ::testing::Test
{
protected:
    AnalysisManager::Options options(const QString& script, int count = 1)
    {
        AnalysisManager::Options o;
        o.analyzerCount = count;
        o.analyzerPath = QStringLiteral(QB_TEST_ANALYZER);
        o.extraArguments =
            QStringList{QStringLiteral("-script"), script, QStringLiteral("-record"), recordPath()};
        o.pinProcesses = false;
        return o;
    }
    std::unique_ptr<AnalysisManager> start(const QString& script, int count = 1)
    {
        return std::make_unique<AnalysisManager>(options(script, count));
    }
    static bool waitForIdle(AnalysisManager& m, int n)
    {
        return QTest::qWaitFor([&] { return m.idleConnectionCount() >= n; }, kWaitMs);
    }
    // Queues a job and lets the manager hand it out at once. The spies are attached first: on a
    // loaded machine the job may run, finish and be deleted before the caller's next line.
    QueuedJob queue(AnalysisManager& m, const QString& path)
    {
        auto* job = new AnalysisJob(path, AnalysisOptions());
        auto spies = std::make_unique<JobSpies>(job);
        m.enqueue(job);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return m.queuedJobCount() > 0 || spies->started.count() > 0; }, kWaitMs));
        m.process();
        return {job, std::move(spies)};
    }
    QString recordPath() const { return dir.filePath(QStringLiteral("record.txt")); }
    // The commands the analyzers received, in order.
    QList<int> recordedCommands() const
    {
        QList<int> ids;
        QFile f(recordPath());
        if (!f.open(QIODevice::ReadOnly))
            return ids;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (!line.isEmpty())
                ids << line.split(' ').first().toInt();
        }
        return ids;
    }
    QByteArray recordedPayload(int command) const
    {
        QFile f(recordPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 2 && parts[0].toInt() == command)
                return QByteArray::fromHex(parts[1]);
        }
        return {};
    }

    qbtest::TempDir dir;
};

} // namespace

// The whole result set of one analysis, in one read or in pieces.
class AnalysisResultScripts : public AnalysisFixture,
                              public ::testing::WithParamInterface<const char*>
{
};

TEST_P(AnalysisResultScripts, JobReportsEveryResultAndTheAnalyzerIsFreeAgain)
{
    auto manager = start(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(manager->isListening());
    ASSERT_TRUE(waitForIdle(*manager, 1));
    QueuedJob queuedJob = queue(*manager, QStringLiteral("/media/DEMO/track one.mp3"));
    AnalysisJob* job = queuedJob.job;
    JobSpies& spies = *queuedJob.spies;
    ASSERT_TRUE(arrived(spies.finished));
    EXPECT_EQ(spies.started.count(), 1);
    ASSERT_EQ(spies.progress.count(), 1);
    EXPECT_DOUBLE_EQ(spies.progress.at(0).at(0).toDouble(), 0.5);
    ASSERT_EQ(spies.beat.count(), 1);
    EXPECT_EQ(spies.beat.at(0).at(0).toByteArray(), QByteArray("beat-chunk"));
    EXPECT_EQ(spies.track.at(0).at(0).toByteArray(), QByteArray("track-chunk"));
    EXPECT_EQ(spies.overview.at(0).at(0).toByteArray(), QByteArray("overview-chunk"));
    EXPECT_EQ(spies.highRes.at(0).at(0).toByteArray(), QByteArray("highres-chunk"));
    EXPECT_DOUBLE_EQ(spies.finished.at(0).at(0).toDouble(), 128.0);
    EXPECT_EQ(spies.error.count(), 0);
    EXPECT_TRUE(arrived(spies.destroyed)) << "the manager deletes an ended job";
    EXPECT_EQ(manager->runningJobCount(), 0);
    EXPECT_EQ(manager->idleConnectionCount(), 1);
    // The analyzer got the options record and the path in UTF-8.
    EXPECT_EQ(recordedPayload(P::StartAnalysis),
              AnalysisOptions().toBytes() + QByteArray("/media/DEMO/track one.mp3"));
}

INSTANTIATE_TEST_SUITE_P(Scripts, AnalysisResultScripts, ::testing::Values("good", "split"));

TEST_F(AnalysisFixture, DamagedMessageIsDroppedAndTheRestOfTheReadStillCounts)
{
    auto manager = start(QStringLiteral("badcrc"));
    ASSERT_TRUE(waitForIdle(*manager, 1));
    QueuedJob queuedJob = queue(*manager, QStringLiteral("a.mp3"));
    AnalysisJob* job = queuedJob.job;
    JobSpies& spies = *queuedJob.spies;
    ASSERT_TRUE(arrived(spies.finished));
    ASSERT_EQ(spies.progress.count(), 1);
    EXPECT_DOUBLE_EQ(spies.progress.at(0).at(0).toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(spies.finished.at(0).at(0).toDouble(), 100.0);
}

TEST_F(AnalysisFixture, MessagesBeforeStartedAreIgnored)
{
    auto manager = start(QStringLiteral("early"));
    ASSERT_TRUE(waitForIdle(*manager, 1));
    QueuedJob queuedJob = queue(*manager, QStringLiteral("a.mp3"));
    AnalysisJob* job = queuedJob.job;
    JobSpies& spies = *queuedJob.spies;
    ASSERT_TRUE(arrived(spies.finished));
    EXPECT_EQ(spies.beat.count(), 0);
    EXPECT_EQ(spies.progress.count(), 0);
    EXPECT_DOUBLE_EQ(spies.finished.at(0).at(0).toDouble(), 140.0);
}

TEST_F(AnalysisFixture, ValuesThatAreNotNumbersAreNotPassedOn)
{
    auto manager = start(QStringLiteral("nan"));
    ASSERT_TRUE(waitForIdle(*manager, 1));
    QueuedJob queuedJob = queue(*manager, QStringLiteral("a.mp3"));
    AnalysisJob* job = queuedJob.job;
    JobSpies& spies = *queuedJob.spies;
    ASSERT_TRUE(arrived(spies.finished));
    EXPECT_EQ(spies.progress.count(), 0);
    EXPECT_DOUBLE_EQ(spies.finished.at(0).at(0).toDouble(), 0.0);
}

TEST_F(AnalysisFixture, AnalyzerCrashingDuringAJobFailsItAndIsReplacedWaitingLongerEachTime)
{
    AnalysisManager::Options o = options(QStringLiteral("crash"));
    o.replacementBackoffMs = 50;
    AnalysisManager manager(o);
    ASSERT_TRUE(waitForIdle(manager, 1));
    // Every analyzer of this script crashes in its first job: the first crash is replaced at
    // once, each further one in a row after twice the wait of the one before.
    for (int crash = 1; crash <= 3; ++crash) {
        QueuedJob queuedJob = queue(manager, QStringLiteral("a%1.mp3").arg(crash));
        JobSpies& spies = *queuedJob.spies;
        ASSERT_TRUE(arrived(spies.error)) << crash;
        EXPECT_EQ(spies.error.at(0).at(0).value<AnalysisJob::Error>(),
                  AnalysisJob::ConnectionError);
        EXPECT_EQ(spies.finished.count(), 0);
        EXPECT_EQ(manager.runningJobCount(), 0);
        EXPECT_EQ(manager.failuresInARow(), crash);
        EXPECT_EQ(manager.nextReplacementDelayMs(), 50 << (crash - 1));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return manager.startedProcessCount() == crash + 1 &&
                       manager.idleConnectionCount() == 1 && manager.liveProcessCount() == 1;
            },
            kWaitMs))
            << "a replacement is started and ready after crash " << crash;
    }
}

TEST_F(AnalysisFixture, AnalyzerErrorFailsTheJobAndTheAnalyzerServesTheNext)
{
    auto manager = start(QStringLiteral("error"));
    ASSERT_TRUE(waitForIdle(*manager, 1));
    QueuedJob queuedFirst = queue(*manager, QStringLiteral("first.mp3"));
    AnalysisJob* first = queuedFirst.job;
    JobSpies& firstSpies = *queuedFirst.spies;
    ASSERT_TRUE(arrived(firstSpies.error));
    EXPECT_EQ(firstSpies.error.at(0).at(0).value<AnalysisJob::Error>(), AnalysisJob::AnalyzerError);
    EXPECT_EQ(manager->idleConnectionCount(), 1);

    QueuedJob queuedSecond = queue(*manager, QStringLiteral("second.mp3"));
    AnalysisJob* second = queuedSecond.job;
    JobSpies& secondSpies = *queuedSecond.spies;
    ASSERT_TRUE(arrived(secondSpies.finished));
    EXPECT_DOUBLE_EQ(secondSpies.finished.at(0).at(0).toDouble(), 90.0);
    EXPECT_EQ(manager->startedProcessCount(), 1);
}

TEST_F(AnalysisFixture, HungAnalyzerFailsTheJobAfterTheAnswerTimeoutAndIsReplaced)
{
    AnalysisManager::Options o = options(QStringLiteral("hang"));
    o.answerTimeoutMs = 300;
    AnalysisManager manager(o);
    ASSERT_TRUE(waitForIdle(manager, 1));
    QueuedJob queuedJob = queue(manager, QStringLiteral("a.mp3"));
    AnalysisJob* job = queuedJob.job;
    JobSpies& spies = *queuedJob.spies;
    ASSERT_TRUE(arrived(spies.error));
    EXPECT_EQ(spies.started.count(), 1);
    EXPECT_EQ(spies.error.at(0).at(0).value<AnalysisJob::Error>(), AnalysisJob::ConnectionError);
    EXPECT_TRUE(QTest::qWaitFor([&] { return manager.startedProcessCount() == 2; }, kWaitMs))
        << "a replacement is started";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return manager.liveProcessCount() == 1 && manager.idleConnectionCount() == 1; },
        kWaitMs))
        << "the hung analyzer is stopped and its replacement is ready";
}

TEST_F(AnalysisFixture, OversizedLengthBreaksTheConnectionInsteadOfAllocating)
{
    auto manager = start(QStringLiteral("oversize"));
    ASSERT_TRUE(waitForIdle(*manager, 1));
    QueuedJob queuedJob = queue(*manager, QStringLiteral("a.mp3"));
    AnalysisJob* job = queuedJob.job;
    JobSpies& spies = *queuedJob.spies;
    ASSERT_TRUE(arrived(spies.error));
    EXPECT_EQ(spies.error.at(0).at(0).value<AnalysisJob::Error>(), AnalysisJob::ConnectionError);
    EXPECT_EQ(spies.beat.count(), 0);
}

TEST_F(AnalysisFixture, StoppingARunningJobTwiceSendsOneStop)
{
    auto manager = start(QStringLiteral("slow"));
    ASSERT_TRUE(waitForIdle(*manager, 1));
    QueuedJob queuedJob = queue(*manager, QStringLiteral("slow.mp3"));
    AnalysisJob* job = queuedJob.job;
    JobSpies& spies = *queuedJob.spies;
    ASSERT_TRUE(arrived(spies.progress));
    manager->onStopAnalysisDeferred(QStringLiteral("slow.mp3"));
    manager->onStopAnalysisDeferred(QStringLiteral("slow.mp3"));
    job->stop();
    ASSERT_TRUE(arrived(spies.stopped));
    EXPECT_EQ(manager->idleConnectionCount(), 1);
    manager.reset(); // sends Quit, so the record is complete
    EXPECT_EQ(recordedCommands(), (QList<int>{P::StartAnalysis, P::StopAnalysis, P::Quit}));
}

TEST_F(AnalysisFixture, StoppingAQueuedJobRemovesItWithoutAnyMessage)
{
    auto manager = start(QStringLiteral("good"), 0);
    EXPECT_EQ(manager->startedProcessCount(), 0);
    auto* job = new AnalysisJob(QStringLiteral("queued.mp3"), AnalysisOptions());
    JobSpies spies(job);
    manager->enqueue(job);
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->queuedJobCount() == 1; }, kWaitMs));
    manager->process();
    EXPECT_EQ(manager->queuedJobCount(), 1) << "without an analyzer the job stays queued";
    manager->onStopAnalysisDeferred(QStringLiteral("queued.mp3"));
    EXPECT_EQ(spies.stopped.count(), 1);
    EXPECT_EQ(manager->queuedJobCount(), 0);
    EXPECT_TRUE(arrived(spies.destroyed));
    EXPECT_TRUE(recordedCommands().isEmpty());
}

TEST_F(AnalysisFixture, StopFromAnotherThreadReachesTheManagersThread)
{
    auto manager = start(QStringLiteral("good"), 0);
    auto* job = new AnalysisJob(QStringLiteral("queued.mp3"), AnalysisOptions());
    JobSpies spies(job);
    manager->enqueue(job);
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->queuedJobCount() == 1; }, kWaitMs));
    std::thread other([&] { emit manager->stopAnalysisDeferred(QStringLiteral("queued.mp3")); });
    other.join();
    ASSERT_TRUE(arrived(spies.stopped));
    EXPECT_EQ(manager->queuedJobCount(), 0);
}

TEST_F(AnalysisFixture, AnalyzerCountOptions)
{
    AnalysisManager::Options one = options(QStringLiteral("good"), 3);
    one.onlyOneAnalyzer = true;
    {
        AnalysisManager manager(one);
        EXPECT_EQ(manager.startedProcessCount(), 1);
        EXPECT_TRUE(waitForIdle(manager, 1));
    }
    AnalysisManager none(options(QStringLiteral("good"), 0));
    EXPECT_EQ(none.startedProcessCount(), 0);
    AnalysisManager negative(options(QStringLiteral("good"), -2));
    EXPECT_EQ(negative.startedProcessCount(), 0);
}

TEST_F(AnalysisFixture, ConnectionsWithoutTheRightTokenAreRefused)
{
    auto manager = start(QStringLiteral("badtoken"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return manager->refusedConnectionCount() == 1; }, kWaitMs));
    EXPECT_EQ(manager->idleConnectionCount(), 0);

    // A local client that presents a made-up token, and one that says nothing.
    QLocalSocket impostor;
    impostor.connectToServer(manager->serverName());
    ASSERT_TRUE(impostor.waitForConnected(kWaitMs));
    impostor.write(P::frame(0, P::Hello, QByteArray("guessed")));
    impostor.flush();
    EXPECT_TRUE(QTest::qWaitFor([&] { return impostor.state() == QLocalSocket::UnconnectedState; },
                                kWaitMs));
    EXPECT_EQ(manager->refusedConnectionCount(), 2);

    AnalysisManager::Options o = options(QStringLiteral("good"), 0);
    o.handshakeTimeoutMs = 200;
    AnalysisManager quiet(o);
    QLocalSocket silent;
    silent.connectToServer(quiet.serverName());
    ASSERT_TRUE(silent.waitForConnected(kWaitMs));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return silent.state() == QLocalSocket::UnconnectedState; }, kWaitMs));
    EXPECT_EQ(quiet.refusedConnectionCount(), 1);
    EXPECT_EQ(quiet.idleConnectionCount(), 0);
}

TEST_F(AnalysisFixture, TokenAdmitsOneConnectionOnly)
{
    auto manager = start(QStringLiteral("good"));
    ASSERT_TRUE(waitForIdle(*manager, 1));
    // The analyzer's token was used; a second client cannot take over an analyzer slot with it,
    // nor with anything else.
    QLocalSocket second;
    second.connectToServer(manager->serverName());
    ASSERT_TRUE(second.waitForConnected(kWaitMs));
    second.write(P::frame(0, P::Hello, QByteArray()));
    second.flush();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return second.state() == QLocalSocket::UnconnectedState; }, kWaitMs));
    EXPECT_EQ(manager->idleConnectionCount(), 1);
}

TEST_F(AnalysisFixture, IdleAnalyzerThatEndsIsReplaced)
{
    auto manager = start(QStringLiteral("dieidle"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return manager->startedProcessCount() == 2; }, kWaitMs));
    ASSERT_TRUE(waitForIdle(*manager, 1));
    QueuedJob queuedJob = queue(*manager, QStringLiteral("a.mp3"));
    AnalysisJob* job = queuedJob.job;
    JobSpies& spies = *queuedJob.spies;
    EXPECT_TRUE(arrived(spies.finished));
}

TEST_F(AnalysisFixture, DestructionSendsQuitToEveryAnalyzer)
{
    auto manager = start(QStringLiteral("good"), 2);
    ASSERT_TRUE(waitForIdle(*manager, 2));
    manager.reset();
    EXPECT_EQ(recordedCommands(), (QList<int>{P::Quit, P::Quit}));
}

TEST_F(AnalysisFixture, AnalyzersArePinnedToCpusTwoThreeZero)
{
    EXPECT_EQ(AnalysisManager::cpuForAnalyzer(0), 2);
    EXPECT_EQ(AnalysisManager::cpuForAnalyzer(1), 3);
    EXPECT_EQ(AnalysisManager::cpuForAnalyzer(2), 0);
    EXPECT_EQ(AnalysisManager::cpuForAnalyzer(3), 1);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (online < 4)
        GTEST_SKIP() << "needs four CPUs";
    AnalysisManager::Options o = options(QStringLiteral("good"), 3);
    o.pinProcesses = true;
    AnalysisManager manager(o);
    ASSERT_TRUE(waitForIdle(manager, 3));
    const QList<QProcess*> processes = manager.findChildren<QProcess*>();
    ASSERT_EQ(processes.size(), 3);
    QList<int> cpus;
    for (QProcess* p : processes) {
        cpu_set_t set;
        CPU_ZERO(&set);
        ASSERT_EQ(sched_getaffinity(pid_t(p->processId()), sizeof(set), &set), 0);
        ASSERT_EQ(CPU_COUNT(&set), 1);
        for (int c = 0; c < 4; ++c) {
            if (CPU_ISSET(c, &set))
                cpus << c;
        }
    }
    std::sort(cpus.begin(), cpus.end());
    EXPECT_EQ(cpus, (QList<int>{0, 2, 3}));
}
