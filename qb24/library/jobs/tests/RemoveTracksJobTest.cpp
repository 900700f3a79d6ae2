// Removing tracks from a seeded drive library: the files the unit packed onto the drive go after
// the rows, with the folders they leave empty (the music folder stays), the user's own files
// stay; a copy in a database of another kind becomes the new origin and later copies refer to
// it; an abort removes only the tracks handled so far. The file-system database loses exactly the
// tracks of a drive, also when the drive's name holds LIKE wildcards.
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "library/jobs/RemoveTracksFromFilesystemDatabaseJob.h"
#include "library/jobs/RemoveTracksJob.h"
#include "RecordedProgress.h"
#include "SeededLibrary.h"

#include "librarian/CopiedTrack.h"
#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DatabaseInterruptor.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/LibraryLocations.h"
#include "librarian/Track.h"
#include "testsupport/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Status = ThreadWeaver::JobInterface::Status;

class RemoveTracksJobTest : public ::testing::Test
{
protected:
    QString drive() const { return QString::fromStdString(library.drivePath); }
    // Moves track i to `relative` on the drive, with a file there when `withFile`, and records
    // it as packed when `packed`.
    void place(int i, const QString& relative, bool withFile, bool packed)
    {
        auto& track = library.tracks[std::size_t(i)];
        const QString path = drive() + "/" + relative;
        track->path.setValue(path.toStdString());
        ASSERT_EQ(track->update(false), librarian::Success);
        if (withFile) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("audio");
        }
        if (packed) {
            librarian::CopiedTrack record;
            record.trackId.setValue(track->id.getValue());
            record.uuidOfSourceDatabase.setValue("source-uuid");
            record.idOfTrackInSourceDatabase.setValue(i + 1);
            ASSERT_EQ(record.insert(*library.database->getMetaDataConnection()),
                      librarian::Success);
        }
    }
    bool rowExists(int i)
    {
        librarian::Track row;
        return librarian::Track::loadById(library.tracks[std::size_t(i)]->id.getValue(),
                                          *library.database->getMetaDataConnection(),
                                          row) == librarian::Success;
    }
    std::vector<long long> ids(std::initializer_list<int> indexes) const
    {
        std::vector<long long> result;
        for (int i : indexes)
            result.push_back(library.tracks[std::size_t(i)]->getUniversalId());
        return result;
    }

    librarytest::SeededLibrary library{10};
};

} // namespace

TEST_F(RemoveTracksJobTest, PackedFilesGoAfterTheRowsWithTheFoldersTheyLeaveEmpty)
{
    place(0, "Music/Artist/Album/a.mp3", true, true);
    place(1, "Music/Artist/Album/b.mp3", true, true);
    place(2, "Music/Gone/c.mp3", false, true); // packed, but its file vanished
    place(3, "Music/Mine/d.mp3", true, false); // the user's own file
    place(4, "Music/e.mp3", true, true);

    zul::refptr<JobController> jobs = zul::make_ref<JobController>(nullptr);
    qbtest::LogCapture log;
    auto job = QSharedPointer<RemoveTracksJob>::create(ids({0, 1, 2, 3, 4}), library.librarian);
    const auto beacon =
        jobs->enqueueJob(job, "Remove tracks from Collection", "RemoveTracks", true);
    QSignalSpy done(beacon.data(), &JobEndBeacon::done);
    ASSERT_TRUE(!beacon->isActive() || done.wait(30000));
    EXPECT_EQ(job->status(), Status::Status_Success);
    EXPECT_FLOAT_EQ(job->progress(), 1.0f);

    for (int i : {0, 1, 2, 3, 4})
        EXPECT_FALSE(rowExists(i)) << i;
    EXPECT_TRUE(rowExists(5));
    EXPECT_FALSE(QDir(drive() + "/Music/Artist").exists());
    EXPECT_FALSE(QFile::exists(drive() + "/Music/e.mp3"));
    EXPECT_TRUE(QDir(drive() + "/Music").exists());
    EXPECT_TRUE(QFile::exists(drive() + "/Music/Mine/d.mp3"));
    EXPECT_TRUE(log.containsWarning("Unable to remove file " + drive() +
                                    "/Music/Gone/c.mp3 - File doesn't exist."));
}

TEST_F(RemoveTracksJobTest, AnAbortRemovesOnlyTheTracksHandledSoFar)
{
    for (int i = 0; i < 4; ++i)
        place(i, QString("Music/Packed/%1.mp3").arg(i), true, true);
    RemoveTracksJob job(ids({0, 1, 2, 3}), library.librarian);
    librarytest::RecordedProgress progress;
    progress.onMessage = [&](const QString& message) {
        if (message == "3 remaining")
            job.requestAbort();
    };
    job.setProgressInterface(&progress);
    job.blockingExecute();
    EXPECT_EQ(job.status(), Status::Status_Aborted);
    EXPECT_EQ(progress.messages, (QStringList{"4 remaining", "3 remaining"}));
    EXPECT_FALSE(rowExists(0));
    EXPECT_FALSE(rowExists(1));
    EXPECT_FALSE(QFile::exists(drive() + "/Music/Packed/1.mp3"));
    for (int i : {2, 3}) {
        EXPECT_TRUE(rowExists(i));
        EXPECT_TRUE(QFile::exists(drive() + QString("/Music/Packed/%1.mp3").arg(i)));
    }
}

TEST_F(RemoveTracksJobTest, ACopyOfAnotherKindBecomesTheNewOrigin)
{
    const auto serato = library.librarian->openDeviceDatabase(
        library.device, librarian::locations::kLibraryFolder, librarian::SeratoDatabase,
        librarian::DatabaseInterruptor());
    const auto other = library.librarian->getOrCreateDatabaseForDatabaseRootPath(
        library.root.filePath("media/Other").toStdString());
    ASSERT_TRUE(serato && other);
    const auto& original = library.tracks[0];
    const std::string uuid = library.database->getUuid();
    // Copies in order: one in another main database, then two in the Serato database.
    auto copyIn = [&](const std::shared_ptr<librarian::Database>& database, const char* name) {
        auto copy = librarian::Track::create();
        copy->path.setValue(library.drivePath + "/Music/" + name);
        copy->filename.setValue(name);
        copy->trackType.setValue(1);
        copy->isExternalTrack.setValue(true);
        copy->uuidOfExternalDatabase.setValue(uuid);
        copy->idTrackInExternalDatabase.setValue(original->id.getValue());
        EXPECT_EQ(copy->insert(*database->getMetaDataConnection()), librarian::Success);
        return copy;
    };
    const auto sameKind = copyIn(other, "same.mp3");
    const auto promoted = copyIn(serato, "promoted.mp3");
    const auto repointed = copyIn(serato, "repointed.mp3");

    RemoveTracksJob job(ids({0}), library.librarian);
    job.blockingExecute();
    ASSERT_EQ(job.status(), Status::Status_Success);

    auto stored = [&](const std::shared_ptr<librarian::Database>& database,
                      const std::shared_ptr<librarian::Track>& track) {
        librarian::Track row;
        EXPECT_EQ(librarian::Track::loadById(track->id.getValue(),
                                             *database->getMetaDataConnection(), row),
                  librarian::Success);
        return row;
    };
    const librarian::Track origin = stored(serato, promoted);
    EXPECT_FALSE(origin.isExternalTrack.getValue());
    EXPECT_TRUE(origin.uuidOfExternalDatabase.isNull());
    EXPECT_TRUE(origin.idTrackInExternalDatabase.isNull());
    const librarian::Track follower = stored(serato, repointed);
    EXPECT_TRUE(follower.isExternalTrack.getValue());
    EXPECT_EQ(follower.uuidOfExternalDatabase.getValue(), serato->getUuid());
    EXPECT_EQ(follower.idTrackInExternalDatabase.getValue(), promoted->id.getValue());
    EXPECT_FALSE(rowExists(0));
}

TEST_F(RemoveTracksJobTest, TheFileSystemDatabaseLosesExactlyTheTracksOfTheDrive)
{
    const auto fileSystem = library.librarian->openDeviceDatabase(
        library.device, librarian::locations::kLibraryFolder, librarian::FileSystemDatabase,
        librarian::DatabaseInterruptor());
    ASSERT_TRUE(fileSystem);
    ASSERT_TRUE(library.librarian->setSingleDatabase(librarian::FileSystemDatabase, fileSystem));
    const std::vector<std::string> paths = {"/media/usb_1/a.mp3",  "/media/usb_1/Sub/b.mp3",
                                            "/media/usbX1/c.mp3",  "/media/USB_1/d.mp3",
                                            "/media/usb_10/e.mp3", "/media/usb_1"};
    auto lease = fileSystem->getMetaDataConnection();
    for (const std::string& path : paths) {
        auto track = librarian::Track::create();
        track->path.setValue(path);
        track->filename.setValue("x.mp3");
        track->trackType.setValue(1);
        ASSERT_EQ(track->insert(*lease), librarian::Success);
    }
    for (const char* drivePath : {"/media/usb_1", "/media/usb_1/"}) {
        RemoveTracksFromFilesystemDatabaseJob job(library.librarian, drivePath);
        job.blockingExecute();
        EXPECT_EQ(job.status(), Status::Status_Success);
    }
    std::vector<long long> left;
    ASSERT_EQ(librarian::Track::getAllIds(*lease, left), librarian::Success);
    std::vector<std::string> leftPaths;
    for (long long id : left) {
        librarian::Track row;
        ASSERT_EQ(librarian::Track::loadById(id, *lease, row), librarian::Success);
        leftPaths.push_back(row.path.getValue());
    }
    std::sort(leftPaths.begin(), leftPaths.end());
    EXPECT_EQ(leftPaths, (std::vector<std::string>{"/media/USB_1/d.mp3", "/media/usbX1/c.mp3",
                                                   "/media/usb_1", "/media/usb_10/e.mp3"}));
}
