// Dropping tracks on a list by universal id, on two drive libraries through the real job
// controller: each track lands in the list at the same path in the main database of its own
// drive (created there when missing), an unknown id stops the job after the tracks before it,
// history lists take nothing, an empty request succeeds at once.
#include "library/jobs/AddTracksByUniversalIdsToListJob.h"
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "SeededLibrary.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/EListType.h"
#include "librarian/List.h"
#include "librarian/Track.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Status = ThreadWeaver::JobInterface::Status;

class AddTracksByUniversalIdsToListJobTest : public ::testing::Test
{
protected:
    AddTracksByUniversalIdsToListJobTest()
    {
        other = library.librarian->getOrCreateDatabaseForDatabaseRootPath(
            library.root.filePath("media/Other").toStdString());
        EXPECT_TRUE(other);
        otherTrack = librarian::Track::create();
        otherTrack->path.setValue(library.root.filePath("media/Other/Music/o.mp3").toStdString());
        otherTrack->filename.setValue("o.mp3");
        otherTrack->trackType.setValue(1);
        EXPECT_EQ(otherTrack->insert(*other->getMetaDataConnection()), librarian::Success);
    }

    QSharedPointer<AddTracksByUniversalIdsToListJob>
    run(int listType, std::vector<std::string> path, std::vector<qint64> ids)
    {
        auto job = QSharedPointer<AddTracksByUniversalIdsToListJob>::create(
            listType, std::move(path), std::move(ids), library.librarian);
        const auto beacon = jobs->enqueueJob(job, "Adding tracks to list", "Default", true);
        QSignalSpy done(beacon.data(), &JobEndBeacon::done);
        EXPECT_TRUE(!beacon->isActive() || done.wait(30000));
        return job;
    }
    // The number of tracks of the list at the path in the database; -1 when there is none.
    static int countIn(const std::shared_ptr<librarian::Database>& database, int listType,
                       const std::vector<std::string>& path)
    {
        const auto list = librarian::List::create();
        if (database->getOrCreateListByPath(listType, path, false, -1, *list) != 0)
            return -1;
        return list->trackCount.getValue();
    }
    qint64 id(int i) const { return library.tracks[std::size_t(i)]->getUniversalId(); }

    librarytest::SeededLibrary library{6};
    std::shared_ptr<librarian::Database> other;
    std::shared_ptr<librarian::Track> otherTrack;
    zul::refptr<JobController> jobs = zul::make_ref<JobController>(nullptr);
};

} // namespace

TEST_F(AddTracksByUniversalIdsToListJobTest, TracksGoIntoTheListOnTheirOwnDrive)
{
    const std::vector<std::string> path = {"Dropped", "Here"};
    auto job = run(librarian::Playlist, path, {id(0), otherTrack->getUniversalId(), id(1)});
    EXPECT_EQ(job->status(), Status::Status_Success);
    EXPECT_FLOAT_EQ(job->progress(), 1.0f);
    EXPECT_EQ(countIn(library.database, librarian::Playlist, path), 2);
    EXPECT_EQ(countIn(other, librarian::Playlist, path), 1);
    EXPECT_FALSE(jobs->isDriveInUse(QString::fromStdString(library.drivePath)));
}

TEST_F(AddTracksByUniversalIdsToListJobTest, FailuresAndListsThatTakeNothing)
{
    struct Case
    {
        const char* name;
        int listType;
        std::vector<qint64> ids;
        Status status;
        int result;
        int added;
    };
    const std::vector<Case> cases = {
        {"unknown id", librarian::Crate, {id(2), 987654321, id(3)}, Status::Status_Failed, 38, 1},
        {"history list", librarian::HistoryList, {id(4)}, Status::Status_Success, 0, -1},
        {"nothing", librarian::Crate, {}, Status::Status_Success, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> path = {std::string("Box ") + c.name};
        auto job = run(c.listType, path, c.ids);
        EXPECT_EQ(job->status(), c.status);
        EXPECT_EQ(job->result(), c.result);
        EXPECT_FLOAT_EQ(job->progress(), 1.0f);
        if (c.added >= 0)
            EXPECT_EQ(countIn(library.database, c.listType, path), c.added);
    }
}
