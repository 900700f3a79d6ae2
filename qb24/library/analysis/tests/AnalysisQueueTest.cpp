// The analysis queue on its own thread over a real drive library, the real track data factory
// and the real analyzer program: a batch of seven tracks (never more than five in progress, all
// analysed and stored), tracks that need no analysis, a drive pulled in the middle of a batch,
// and an analyzer process killed in the middle of a track (replaced; the next track is analysed).
#include "library/analysis/AnalysisQueue.h"

#include "didiro/analysis/AnalysisManager.h"
#include "library/trackdata/tests/LibraryTrackFixture.h"
#include "librarian/PerformanceData.h"
#include "librarian/Track.h"
#include "testsupport/TestSignals.h"

#include <QTest>
#include <QThread>

#include <csignal>

#include <sys/types.h>

#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 120000;

class AnalysisQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        librarian = fixture.makeLibrarian();
        AnalysisManager::Options options;
        options.analyzerCount = analyzers;
        options.analyzerPath = QStringLiteral(QB_OFFLINE_ANALYZER);
        options.pinProcesses = false;
        manager = std::make_shared<AnalysisManager>(options);
        factory = zul::make_ref<LibrarianTrackDataFactory>(librarian, fixture.fileFactory, manager,
                                                           58.0, 195.0, 0);
        queue = zul::make_ref<AnalysisQueue>(zul::refptr<ITrackDataFactory>(factory), librarian);
        thread.setObjectName(QStringLiteral("Analysis Queue Thread"));
        queue->moveToThread(&thread);
        thread.start(QThread::LowPriority);
        QObject::connect(queue.get(), &AnalysisQueue::trackAnalysisFinished, &receiver,
                         [this](const QString& path) { finished << path; });
        QObject::connect(queue.get(), &AnalysisQueue::trackAnalysisStarted, &receiver,
                         [this](const QString& path) { started << path; });
        QObject::connect(queue.get(), &AnalysisQueue::analysisFinished, &receiver,
                         [this] { ++batchesFinished; });
        QObject::connect(queue.get(), &AnalysisQueue::analysisProgress, &receiver,
                         [this](double p) { progress << p; });
    }
    void TearDown() override
    {
        // The queue goes on its own thread, then the thread ends.
        QMetaObject::invokeMethod(
            queue.get(), [this] { queue = nullptr; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }

    // Click tracks (12 seconds unless said) on the drive, added to its library; their ids.
    QVector<int64_t> addTracks(int count, const QString& drive = QStringLiteral("DRIVE"),
                               double seconds = 12.0)
    {
        return fixture.addClickTracks(*librarian, count, drive, seconds);
    }
    bool analysed(int64_t id)
    {
        return librarytest::LibraryTrackFixture::isAnalysed(*librarian, id);
    }

    int analyzers = 3;
    librarytest::LibraryTrackFixture fixture;
    std::shared_ptr<librarian::Librarian> librarian;
    std::shared_ptr<AnalysisManager> manager;
    zul::refptr<LibrarianTrackDataFactory> factory;
    zul::refptr<AnalysisQueue> queue;
    QThread thread;
    QObject receiver;
    QStringList started;
    QStringList finished;
    QList<double> progress;
    int batchesFinished = 0;
};

TEST_F(AnalysisQueueTest, SevenTracksNeverMoreThanFiveInProgressAllAnalysed)
{
    const QVector<int64_t> ids = addTracks(7);
    // Twice, and once more with a duplicate: every track is queued once.
    emit queue->addTracks(ids, AnalysisQueue::AnalyzeIfNeeded);
    emit queue->addTracks(QVector<int64_t>{ids[0], ids[0], -1}, AnalysisQueue::Reanalyze);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return batchesFinished > 0 && finished.size() >= 7; }, kWaitMs))
        << finished.size() << " finished";
    EXPECT_EQ(finished.size(), 7);
    EXPECT_EQ(QSet<QString>(finished.begin(), finished.end()).size(), 7);
    EXPECT_EQ(queue->largestInProgressCount(), AnalysisQueue::MaximumInProgress);
    EXPECT_EQ(queue->analysedCount(), 7);
    EXPECT_EQ(queue->inProgressCount(), 0);
    EXPECT_EQ(queue->waitingCount(), 0);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_TRUE(std::all_of(progress.begin(), progress.end(),
                            [](double p) { return p >= 0.0 && p <= 1.0; }));
    ASSERT_TRUE(factory->writeAllPerformanceData());
    for (int64_t id : ids)
        EXPECT_TRUE(analysed(id)) << id;

    // Analysed tracks finish at once without an analysis.
    const int startedBefore = started.size();
    emit queue->addTracks(ids, AnalysisQueue::AnalyzeIfNeeded);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return finished.size() >= 14 && batchesFinished > 1; }, kWaitMs));
    EXPECT_EQ(started.size(), startedBefore);
}

TEST_F(AnalysisQueueTest, DrivePulledMidBatchDropsItsTracksAndTheBatchEnds)
{
    // Five tracks of the pulled drive fill the places in progress, the two of the other drive
    // wait behind them: when the drive goes, nothing of it waits any more, and the tracks that
    // stayed must still take the places that were freed.
    const QVector<int64_t> pulled =
        addTracks(AnalysisQueue::MaximumInProgress, QStringLiteral("PULLED"));
    const QVector<int64_t> kept = addTracks(2, QStringLiteral("KEPT"));
    emit queue->addTracks(pulled + kept, AnalysisQueue::AnalyzeIfNeeded);
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.size() >= 3; }, kWaitMs));
    librarian->removeDeviceForPath(fixture.drive(QStringLiteral("PULLED")).toStdString());
    emit queue->removeUnavailableTracks();
    ASSERT_TRUE(QTest::qWaitFor([&] { return batchesFinished > 0; }, kWaitMs))
        << queue->inProgressCount() << " in progress, " << queue->waitingCount() << " waiting, "
        << finished.size() << " finished";
    EXPECT_EQ(queue->inProgressCount(), 0);
    EXPECT_EQ(queue->waitingCount(), 0);
    // The tracks of the drive that stayed were analysed.
    factory->writeAllPerformanceData();
    for (int64_t id : kept)
        EXPECT_TRUE(analysed(id)) << id;
}

class OneAnalyzerQueueTest : public AnalysisQueueTest
{
protected:
    OneAnalyzerQueueTest() { analyzers = 1; }
};

TEST_F(OneAnalyzerQueueTest, AnalyzerKilledMidTrackIsReplacedAndTheNextTrackIsAnalysed)
{
    // Two long tracks, one analyzer: the first track's analyzer dies under it.
    const QVector<int64_t> ids = addTracks(2, QStringLiteral("DRIVE"), 90.0);
    QList<double> firstProgress;
    QObject::connect(queue.get(), &AnalysisQueue::trackAnalysisProgress, &receiver,
                     [&firstProgress, this](const QString&, double p) {
                         if (finished.isEmpty())
                             firstProgress << p;
                     });
    emit queue->addTracks(ids, AnalysisQueue::AnalyzeIfNeeded);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !firstProgress.isEmpty(); }, kWaitMs));
    const QList<qint64> pids = manager->liveProcessIds();
    ASSERT_EQ(pids.size(), 1);
    ASSERT_EQ(::kill(pid_t(pids.front()), SIGKILL), 0);

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return batchesFinished > 0 && finished.size() >= 2; }, kWaitMs))
        << finished.size() << " finished, " << manager->startedProcessCount() << " started";
    EXPECT_EQ(manager->startedProcessCount(), 2);
    EXPECT_EQ(manager->liveProcessCount(), 1);
    EXPECT_EQ(manager->failuresInARow(), 0) << "the replacement analysed the second track";
    EXPECT_FALSE(manager->liveProcessIds().contains(pids.front()));
    ASSERT_TRUE(factory->writeAllPerformanceData());
    EXPECT_FALSE(analysed(ids[0]));
    EXPECT_TRUE(analysed(ids[1]));
}

} // namespace
