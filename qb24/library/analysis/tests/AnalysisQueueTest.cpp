// The analysis queue on its own thread over a real drive library, the real track data factory
// and the real analyzer program: a batch of seven tracks (never more than five in progress, all
// analysed and stored), tracks that need no analysis, and a drive pulled in the middle of a
// batch.
#include "library/analysis/AnalysisQueue.h"

#include "didiro/analysis/AnalysisManager.h"
#include "library/trackdata/tests/LibraryTrackFixture.h"
#include "librarian/PerformanceData.h"
#include "librarian/Track.h"
#include "testsupport/TestSignals.h"

#include <QTest>
#include <QThread>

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
        options.analyzerCount = 3;
        options.analyzerPath = QStringLiteral(QB_OFFLINE_ANALYZER);
        options.pinProcesses = false;
        factory = zul::make_ref<LibrarianTrackDataFactory>(
            librarian, fixture.fileFactory, std::make_shared<AnalysisManager>(options), 58.0, 195.0,
            0);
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

    // Seven click tracks of 12 seconds on the drive, added to its library; their universal ids.
    QVector<int64_t> addTracks(int count, const QString& drive = QStringLiteral("DRIVE"))
    {
        QVector<int64_t> ids;
        for (int i = 0; i < count; ++i) {
            const QString path = fixture.drive(drive) + QStringLiteral("/clicks%1.wav").arg(i);
            EXPECT_TRUE(
                qbtest::WavFile::write(path, qbtest::makeClicks(100.0 + 5.0 * i, 12.0, 44100)));
            ids << fixture.addTrack(*librarian, drive, path)->getUniversalId();
        }
        return ids;
    }
    bool analysed(int64_t id)
    {
        const auto performance = librarian->getPerformanceDataByUniversalId(id);
        return performance && performance->isAnalyzed.getValue();
    }

    librarytest::LibraryTrackFixture fixture;
    std::shared_ptr<librarian::Librarian> librarian;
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

} // namespace
