// The library tasks of the serial thread pool on real library files of a drive folder: looking a
// track up, saving it (also when its drive left the library meanwhile), and compacting every
// database file; each answers its empty result once the librarian is gone.
#include "../../library/tests/DriveLibraryFixture.h"

#include "app/LibraryBackgroundTasks.h"
#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/Librarian.h"
#include "librarian/Track.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

using librarytest::DriveLibraryFixture;

namespace {

class LibraryBackgroundTasksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        open();
        ASSERT_TRUE(database);
        auto lease = database->getMetaDataConnection();
        ASSERT_TRUE(lease);
        for (int i = 1; i <= 3; ++i) {
            auto track = librarian::Track::create();
            track->path.setValue("Music/" + std::to_string(i) + ".mp3");
            track->filename.setValue(std::to_string(i) + ".mp3");
            track->title.setValue("Track " + std::to_string(i));
            ASSERT_EQ(track->insert(*lease), 0);
            ids.push_back(track->getUniversalId());
        }
    }
    // A fresh librarian over the drive's files.
    void open()
    {
        database.reset();
        f.start();
        database = f.librarian->getOrCreateDatabaseForDatabaseRootPath(
            f.makeDrive(QStringLiteral("USB")).toStdString());
    }
    // The title the files hold for the row with local id `id`, as a new librarian reads it.
    std::string storedTitle(long long id)
    {
        open();
        const auto lease = database ? database->getMetaDataConnection() : nullptr;
        librarian::Track track;
        if (!lease || librarian::Track::loadById(id, *lease, track) != 0)
            return "<no track>";
        return track.title.getValue();
    }
    QString metaFile() const
    {
        return f.drive(QStringLiteral("USB")) + QStringLiteral("/Korvel Library/m.db");
    }
    std::weak_ptr<librarian::Librarian> weak() const { return f.librarian; }

    DriveLibraryFixture f;
    std::shared_ptr<librarian::Database> database;
    std::vector<long long> ids;
};

} // namespace

TEST_F(LibraryBackgroundTasksTest, LooksUpAndSavesTracksThroughTheSerialPool)
{
    const auto found = librarytasks::startLookUpTrack(weak(), ids[1]).result();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->title.getValue(), "Track 2");
    EXPECT_FALSE(librarytasks::lookUpTrack(weak(), 999999));

    found->title.setValue("Renamed");
    EXPECT_EQ(librarytasks::startSaveTrack(weak(), found, librarytasks::SaveNotify).result(),
              found);
    EXPECT_FALSE(librarytasks::saveTrack(weak(), nullptr, 0));
    EXPECT_EQ(storedTitle(found->id.getValue()), "Renamed");
}

TEST_F(LibraryBackgroundTasksTest, SavingATrackWhoseDriveLeftFails)
{
    auto track = librarytasks::lookUpTrack(weak(), ids[0]);
    ASSERT_TRUE(track);
    track->title.setValue("Never written");
    ASSERT_TRUE(f.librarian->removeDeviceForPath(f.drive(QStringLiteral("USB")).toStdString()) ==
                    0 ||
                !f.librarian->getDeviceForPath(f.drive(QStringLiteral("USB")).toStdString()));
    database.reset();
    qbtest::LogCapture log;
    EXPECT_FALSE(librarytasks::saveTrack(weak(), track, 0));
    EXPECT_TRUE(log.containsWarning(QStringLiteral("its database is gone")));
    EXPECT_EQ(storedTitle(track->id.getValue()), "Track 1");
}

TEST_F(LibraryBackgroundTasksTest, CleanUpCompactsEveryDatabaseFile)
{
    // Free pages in the meta-data file: a table filled and dropped again.
    auto lease = database->getMetaDataConnection();
    ASSERT_EQ(lease->execute("CREATE TABLE Junk(x BLOB);", {}), 0);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(lease->execute("INSERT INTO Junk VALUES (zeroblob(65536));", {}), 0);
    ASSERT_EQ(lease->execute("DROP TABLE Junk;", {}), 0);
    lease.reset();
    ASSERT_GT(
        DriveLibraryFixture::shell(metaFile(), QStringLiteral("PRAGMA freelist_count;")).toInt(),
        100);

    EXPECT_TRUE(librarytasks::startCleanUpDatabases(weak()).result());
    EXPECT_EQ(DriveLibraryFixture::shell(metaFile(), QStringLiteral("PRAGMA freelist_count;")),
              QStringLiteral("0"));
    EXPECT_EQ(DriveLibraryFixture::integrity(metaFile()), QStringLiteral("ok"));
}

TEST_F(LibraryBackgroundTasksTest, WithoutLibrarianEveryTaskAnswersEmpty)
{
    auto track = librarytasks::lookUpTrack(weak(), ids[0]);
    ASSERT_TRUE(track);
    const std::weak_ptr<librarian::Librarian> gone = weak();
    database.reset();
    f.stop();
    ASSERT_TRUE(gone.expired());
    EXPECT_FALSE(librarytasks::lookUpTrack(gone, ids[0]));
    EXPECT_FALSE(librarytasks::saveTrack(gone, track, 0));
    EXPECT_FALSE(librarytasks::cleanUpDatabases(gone));
}

TEST(LibraryCleanUp, ALibrarianWithoutDrivesIsClean)
{
    DriveLibraryFixture f;
    f.start();
    EXPECT_TRUE(librarytasks::cleanUpDatabases(f.librarian));
}
