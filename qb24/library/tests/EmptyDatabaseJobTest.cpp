// Emptying one streaming account out of the streaming database of a drive library: the account's
// tracks go except the one loaded on a deck, another account's stay, and a streaming entry that
// stands for a library track takes that track with it.
#include "DriveLibraryFixture.h"
#include "librarian/Database.h"
#include "librarian/DatabaseInterruptor.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/Track.h"
#include "library/EmptyDatabaseJob.h"
#include "library/LibrarianController.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include <gtest/gtest.h>

using librarytest::DriveLibraryFixture;

namespace {

class EmptyDatabaseJobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.makeDrive("USB1");
        f.start(2);
        ASSERT_TRUE(f.waitForRegistered({f.drive("USB1")}));
        main = f.mainDatabase("USB1");
        ASSERT_TRUE(main);
        streaming = f.librarian->openDeviceDatabase(
            f.librarian->getDeviceForPath(f.drive("USB1").toStdString()), "/Korvel Library",
            librarian::StreamingDatabase, librarian::DatabaseInterruptor());
        ASSERT_TRUE(streaming);
        ASSERT_TRUE(f.librarian->setSingleDatabase(librarian::StreamingDatabase, streaming));
    }
    std::shared_ptr<librarian::Track> add(const std::shared_ptr<librarian::Database>& database,
                                          const std::string& path, const std::string& account)
    {
        auto track = librarian::Track::create();
        track->path.setValue(path);
        track->filename.setValue("t.mp3");
        track->trackType.setValue(1);
        if (!account.empty())
            track->furtherText17.setValue(account);
        EXPECT_EQ(track->insert(*database->getMetaDataConnection()), librarian::Success);
        return track;
    }
    bool exists(const std::shared_ptr<librarian::Database>& database,
                const std::shared_ptr<librarian::Track>& track)
    {
        librarian::Track row;
        return librarian::Track::loadById(track->id.getValue(), *database->getMetaDataConnection(),
                                          row) == librarian::Success;
    }

    DriveLibraryFixture f;
    std::shared_ptr<librarian::Database> main;
    std::shared_ptr<librarian::Database> streaming;
};

} // namespace

TEST_F(EmptyDatabaseJobTest, TheAccountsTracksGoExceptTheOneOnADeck)
{
    const auto a1 = add(streaming, "stream://a/1", "Account A");
    const auto a2 = add(streaming, "stream://a/2", "Account A");
    const auto b1 = add(streaming, "stream://b/1", "Account B");
    // A streaming entry of account A that stands for a track of the drive's library.
    const auto target = add(main, f.drive("USB1").toStdString() + "/Music/kept.mp3", "");
    const auto a3 = add(streaming, "stream://a/3", "Account A");
    a3->isExternalTrack.setValue(true);
    a3->uuidOfExternalDatabase.setValue(main->getUuid());
    a3->idTrackInExternalDatabase.setValue(target->id.getValue());
    ASSERT_EQ(a3->update(false), librarian::Success);
    f.map->getProperty("/Didiro/Deck2/Track/TrackName")
        ->setState(State::makeString("stream://a/2"));

    EmptyDatabaseJob job(f.controller, "Account A");
    job.blockingExecute();
    EXPECT_EQ(job.status(), ThreadWeaver::JobInterface::Status_Success);
    EXPECT_FLOAT_EQ(job.progress(), 1.0f);
    EXPECT_FALSE(exists(streaming, a1));
    EXPECT_TRUE(exists(streaming, a2)); // on deck 2
    EXPECT_TRUE(exists(streaming, b1));
    EXPECT_FALSE(exists(streaming, a3));
    EXPECT_FALSE(exists(main, target));
}

TEST_F(EmptyDatabaseJobTest, WithoutAStreamingDatabaseTheJobFails)
{
    ASSERT_TRUE(f.librarian->setSingleDatabase(librarian::StreamingDatabase, nullptr));
    EmptyDatabaseJob job(f.controller, "Account A");
    job.blockingExecute();
    EXPECT_EQ(job.status(), ThreadWeaver::JobInterface::Status_Failed);
    EXPECT_FLOAT_EQ(job.progress(), 1.0f);
}
