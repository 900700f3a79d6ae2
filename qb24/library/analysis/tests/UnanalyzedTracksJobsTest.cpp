// The jobs that feed the analysis queue from the library, over real drive libraries: the job
// that queues the unanalysed tracks of every drive (one addTracks with all of them, also with no
// drive or without a queue), the job that counts or lists one drive's unanalysed tracks (and
// always ends with pathOfDriveFinished, also when aborted), and the helper of the import jobs
// that queues new tracks only when auto analysis is on.
#include "library/analysis/AnalysisHelper.h"
#include "library/analysis/AnalysisQueue.h"
#include "library/analysis/AnalyzeUnanalyzedFilesJob.h"
#include "library/GetUnanalyzedFilesOfDeviceJob.h"

#include "library/trackdata/tests/LibraryTrackFixture.h"
#include "librarian/Device.h"
#include "librarian/Track.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/Int64ArrayTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"
#include "testsupport/WavFile.h"

#include <QThread>

#include <gtest/gtest.h>

namespace {

class UnanalyzedTracksJobs : public ::testing::Test
{
protected:
    void SetUp() override { librarian = fixture.makeLibrarian(); }

    // Tracks of two seconds on the drive, added to its library (not analysed); their ids.
    QVector<int64_t> addTracks(int count, const QString& drive)
    {
        QVector<int64_t> ids;
        for (int i = 0; i < count; ++i) {
            const QString path = fixture.writeWav(drive, QStringLiteral("t%1.wav").arg(i));
            ids << fixture.addTrack(*librarian, drive, path)->getUniversalId();
        }
        return ids;
    }
    std::shared_ptr<librarian::Device> device(const QString& drive)
    {
        const std::string root = fixture.drive(drive).toStdString();
        for (const auto& weak : librarian->getDevices())
            if (auto d = weak.lock();
                d && QString::fromStdString(d->rootPath()).startsWith(QString::fromStdString(root)))
                return d;
        return nullptr;
    }
    // A queue (never started on a thread) whose addTracks emissions are recorded.
    zul::refptr<AnalysisQueue> recordingQueue()
    {
        auto queue = zul::make_ref<AnalysisQueue>(
            zul::refptr<ITrackDataFactory>(fixture.makeFactory(librarian)), librarian);
        queue->moveToThread(&idle); // its own handlers never run here
        QObject::connect(
            queue.get(), &AnalysisQueue::addTracks, &receiver,
            [this](QVector<int64_t> ids, AnalysisQueue::Action action) {
                added << ids;
                actions << action;
            },
            Qt::DirectConnection);
        return queue;
    }

    librarytest::LibraryTrackFixture fixture;
    std::shared_ptr<librarian::Librarian> librarian;
    QThread idle;
    QObject receiver;
    QList<QVector<int64_t>> added;
    QList<AnalysisQueue::Action> actions;
};

TEST_F(UnanalyzedTracksJobs, AllDrivesUnanalysedTracksGoToTheQueueInOneCall)
{
    const QVector<int64_t> ids = addTracks(3, QStringLiteral("FULL"));
    fixture.drive(QStringLiteral("EMPTY"));
    ASSERT_TRUE(fixture.mainDatabase(*librarian, QStringLiteral("EMPTY")));
    zul::refptr<AnalysisQueue> queue = recordingQueue();
    auto job = QSharedPointer<AnalyzeUnanalyzedFilesJob>::create(librarian, queue);
    job->blockingExecute();
    ASSERT_EQ(added.size(), 1);
    QVector<int64_t> got = added.front();
    std::sort(got.begin(), got.end());
    QVector<int64_t> expected = ids;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(actions.front(), AnalysisQueue::AnalyzeIfNeeded);
    EXPECT_EQ(job->progress(), 1.0f);
}

TEST_F(UnanalyzedTracksJobs, NoDriveQueuesAnEmptyListAndNoQueueNothing)
{
    zul::refptr<AnalysisQueue> queue = recordingQueue();
    QSharedPointer<AnalyzeUnanalyzedFilesJob>::create(librarian, queue)->blockingExecute();
    ASSERT_EQ(added.size(), 1);
    EXPECT_TRUE(added.front().isEmpty());

    // The queue is gone before the job runs: nothing is queued, the progress still ends at 1.
    addTracks(1, QStringLiteral("FULL"));
    auto job = QSharedPointer<AnalyzeUnanalyzedFilesJob>::create(librarian, queue);
    queue = nullptr;
    job->blockingExecute();
    EXPECT_EQ(added.size(), 1);
    EXPECT_EQ(job->progress(), 1.0f);
}

TEST_F(UnanalyzedTracksJobs, OneDriveCountedOrListedThenFinished)
{
    const QVector<int64_t> ids = addTracks(12, QStringLiteral("DRIVE"));
    const std::shared_ptr<librarian::Device> drive = device(QStringLiteral("DRIVE"));
    ASSERT_TRUE(drive);

    struct Case
    {
        bool countOnly;
        bool abortFirst;
    };
    for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message()
                     << "count only " << c.countOnly << ", aborted " << c.abortFirst);
        auto job = QSharedPointer<GetUnanalyzedFilesOfDeviceJob>::create(drive, c.countOnly);
        QStringList order;
        int counted = -1;
        QVector<int64_t> listed;
        std::string finishedPath;
        QObject::connect(job.data(), &GetUnanalyzedFilesOfDeviceJob::numberToAnalyze,
                         [&](std::string path, int n) {
                             order << "number";
                             counted = n;
                             EXPECT_EQ(path, drive->rootPath());
                         });
        QObject::connect(job.data(), &GetUnanalyzedFilesOfDeviceJob::tracksToAnalyze,
                         [&](QVector<int64_t> tracks) {
                             order << "tracks";
                             listed = tracks;
                         });
        QObject::connect(job.data(), &GetUnanalyzedFilesOfDeviceJob::pathOfDriveFinished,
                         [&](std::string path) {
                             order << "finished";
                             finishedPath = path;
                         });
        if (c.abortFirst)
            job->requestAbort();
        job->blockingExecute();
        EXPECT_EQ(finishedPath, drive->rootPath());
        EXPECT_FALSE(job->isRunning());
        if (c.abortFirst) {
            EXPECT_EQ(order, QStringList{"finished"});
            EXPECT_EQ(job->status(), ThreadWeaver::JobInterface::Status_Aborted);
            continue;
        }
        EXPECT_EQ(job->status(), ThreadWeaver::JobInterface::Status_Success);
        EXPECT_TRUE(job->found());
        if (c.countOnly) {
            EXPECT_EQ(order, (QStringList{"number", "finished"}));
            EXPECT_EQ(counted, 12);
        } else {
            EXPECT_EQ(order, (QStringList{"tracks", "finished"}));
            std::sort(listed.begin(), listed.end());
            QVector<int64_t> expected = ids;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(listed, expected);
        }
    }
}

TEST(AnalysisHelperTest, QueuesOnlyWhenEnabledAndAutoAnalysisIsOn)
{
    zul::refptr<StateMap> map = new BrellixStateMap(new BrellixTranslatorFactory);
    map->setIdleThread(QThread::currentThreadId());
    Property* autoAnalysis = map->getProperty("/Client/Preferences/AutoAnalysis");
    autoAnalysis->setState(State::makeTwoState(false, false, "Off", "On", true));
    Property* queue = map->getProperty("/Client/Librarian/Analyzer/AddTrackToAnalysisQueue");
    queue->setState(Int64ArrayTranslator::makeState({}));
    const auto queued = [&] { return queue->translatorAs<Int64ArrayTranslator>()->array(); };

    AnalysisHelper(true, map.get()).queueIfAutoAnalysis({4, 5});
    EXPECT_TRUE(queued().isEmpty()) << "auto analysis off";

    autoAnalysis->translatorAs<TwoStateTranslator>()->setState(true);
    AnalysisHelper(false, map.get()).queueIfAutoAnalysis({4, 5});
    EXPECT_TRUE(queued().isEmpty()) << "helper not enabled";
    AnalysisHelper(true, nullptr).queueIfAutoAnalysis({4, 5});
    AnalysisHelper(true, map.get()).queueIfAutoAnalysis({});
    EXPECT_TRUE(queued().isEmpty()) << "no state map or no ids";

    AnalysisHelper(true, map.get()).queueIfAutoAnalysis({4, 5});
    EXPECT_EQ(queued(), (QVector<int64_t>{4, 5}));
}

} // namespace
