// The jobs that walk every track of a collection on a seeded drive library: the availability
// check (files that exist, a network path, an abort in the middle) and the played-mark reset;
// progress texts every 256 tracks.
#include "library/jobs/FileExistsUpdateJob.h"
#include "library/jobs/ResetPlayedTracksJob.h"
#include "RecordedProgress.h"
#include "SeededLibrary.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DatabaseInterruptor.h"
#include "librarian/Device.h"
#include "librarian/EErrorCode.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using librarytest::RecordedProgress;
using librarytest::SeededLibrary;
using Status = ThreadWeaver::JobInterface::Status;

class TrackWalkJobsTest : public ::testing::Test
{
protected:
    librarian::Track stored(int i)
    {
        librarian::Track row;
        auto lease = library.database->getMetaDataConnection();
        EXPECT_EQ(
            librarian::Track::loadById(library.tracks[std::size_t(i)]->id.getValue(), *lease, row),
            librarian::Success);
        return row;
    }
    // Availability as stored: 1, 0, or -1 for none.
    int availability(int i)
    {
        const librarian::Track row = stored(i);
        return row.fileFound.isNull() ? -1 : int(row.fileFound.getValue());
    }
    Status runInPlace(Job& job)
    {
        job.setProgressInterface(&progress);
        job.blockingExecute();
        return Status(job.status());
    }

    SeededLibrary library{600};
    RecordedProgress progress;
};

} // namespace

TEST_F(TrackWalkJobsTest, AvailabilityFollowsTheFilesEvery256Tracks)
{
    // Every third track's file exists; track 1 lies on a network path; track 2 is already known
    // as missing, track 3 (whose file exists) as available.
    for (int i = 0; i < 600; i += 3) {
        QFile file(QString::fromStdString(library.tracks[std::size_t(i)]->absolutePath()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    library.tracks[1]->path.setValue("net://0123/Music/remote.mp3");
    library.tracks[2]->fileFound.setValue(false);
    library.tracks[3]->fileFound.setValue(true);
    for (int i : {1, 2, 3})
        ASSERT_EQ(library.tracks[std::size_t(i)]->update(false), librarian::Success);

    auto collection = library.device->getAllTracks(1);
    ASSERT_EQ(collection->size(), 600u);
    FileExistsUpdateJob job(collection, library.librarian);
    ASSERT_EQ(runInPlace(job), Status::Status_Success);
    EXPECT_EQ(progress.messages,
              (QStringList{"600 files remaining", "344 files remaining", "88 files remaining"}));
    for (int i : {0, 1, 3, 297, 597})
        EXPECT_EQ(availability(i), 1) << i;
    for (int i : {2, 4, 5, 298, 599})
        EXPECT_EQ(availability(i), 0) << i;
}

TEST_F(TrackWalkJobsTest, ATrackThatCannotBeReadIsSkipped)
{
    auto collection = librarian::TrackCollection::create(library.librarian, 0, false);
    std::vector<long long> ids = {library.tracks[0]->getUniversalId(), 987654321,
                                  library.tracks[1]->getUniversalId()};
    ASSERT_EQ(collection->replaceUniversalIds(ids, librarian::DatabaseInterruptor()),
              librarian::Success);
    FileExistsUpdateJob job(collection, library.librarian);
    ASSERT_EQ(runInPlace(job), Status::Status_Success);
    // Neither file exists: both tracks around the unreadable one are written as missing.
    EXPECT_EQ(availability(0), 0);
    EXPECT_EQ(availability(1), 0);
}

TEST_F(TrackWalkJobsTest, AnAbortedAvailabilityCheckWritesNothingMore)
{
    auto collection = library.device->getAllTracks(1);
    FileExistsUpdateJob job(collection, library.librarian);
    progress.onMessage = [&job](const QString& message) {
        if (message.startsWith("344"))
            job.requestAbort();
    };
    ASSERT_EQ(runInPlace(job), Status::Status_Aborted);
    EXPECT_EQ(progress.messages.size(), 2);
    // No file exists: track 0 went out as missing with the first batch, the tracks gathered
    // after it stay as they were seeded (available).
    EXPECT_EQ(availability(0), 0);
    for (int i : {1, 255, 256, 599})
        EXPECT_EQ(availability(i), 1) << i;
}

TEST_F(TrackWalkJobsTest, PlayedMarksAreResetWithProgressEvery256Tracks)
{
    for (int i : {0, 2, 300, 598}) {
        library.tracks[std::size_t(i)]->played.setValue(true);
        ASSERT_EQ(library.tracks[std::size_t(i)]->update(false), librarian::Success);
    }
    ResetPlayedTracksJob job(library.librarian);
    ASSERT_EQ(runInPlace(job), Status::Status_Success);
    EXPECT_EQ(progress.messages, (QStringList{"Resetting played state...", "600 files remaining",
                                              "344 files remaining", "88 files remaining"}));
    for (int i : {0, 1, 2, 300, 598, 599}) {
        const librarian::Track row = stored(i);
        EXPECT_FALSE(row.played.getValue()) << i;
    }
    EXPECT_FALSE(stored(0).played.isNull());
}
