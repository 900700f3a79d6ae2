// Adding batches of tracks to the databases of their drives, removing tracks everywhere,
// emptying a database, file availability, the played indicator, the table-wide statements,
// universal ids of deleted rows and closing pools whose connections are in use.
#include "ListFixture.h"

#include "librarian/CopiedTrack.h"
#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DatabaseConnectionPool.h"
#include "librarian/DatabaseConnectionSqlite.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/Information.h"
#include "librarian/Librarian.h"
#include "librarian/LibrarianOperations.h"
#include "librarian/List.h"
#include "librarian/ListTrackList.h"
#include "librarian/MappingClassBase.h"
#include "librarian/MetaData.h"
#include "librarian/PerformanceData.h"
#include "librarian/StatementInterface.h"
#include "librarian/Track.h"
#include "librarian/UniqueDatabaseConnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace librarian;

namespace {

class LibraryMaintenanceTest : public ::testing::Test, public listtest::ListFixture
{
};

// New tracks with absolute paths on the drive.
std::vector<std::shared_ptr<Track>> filesOn(const std::string& drive, int count, unsigned seed,
                                            int first)
{
    auto tracks = tabletest::seedTracks(count, seed, first);
    for (const auto& track : tracks)
        track->path.setValue(drive + "/" + track->path.getValue());
    return tracks;
}

} // namespace

TEST_F(LibraryMaintenanceTest, AddedTracksGoToTheDatabaseOfTheirDriveAllOrNothing)
{
    auto usb1 = mainDatabase("USB1");
    auto usb2 = mainDatabase("USB2");
    std::vector<std::shared_ptr<Track>> tracks = filesOn(drive("USB1"), 3, 5, 1);
    auto second = filesOn(drive("USB2"), 2, 6, 10);
    tracks.insert(tracks.end(), second.begin(), second.end());
    auto nowhere = Track::create();
    nowhere->path.setValue("relative/path.mp3");
    tracks.push_back(nowhere);
    int callbacks = 0;
    librarian().setTracksAddedCallback([&callbacks] { ++callbacks; });

    ASSERT_EQ(librarian().addTracks(tracks, false, MainDatabase, DatabaseInterruptor(), true),
              Success);
    EXPECT_EQ(number(usb1, "SELECT COUNT(*) FROM Track"), 3);
    EXPECT_EQ(number(usb2, "SELECT COUNT(*) FROM Track"), 2);
    EXPECT_GE(callbacks, 2);
    // Stored relative to their database with new ids, universal ids and performance data.
    EXPECT_EQ(tracks[0]->getDatabase(), usb1);
    EXPECT_EQ(tracks[0]->absolutePath(),
              drive("USB1") + "/" + tabletest::seedTracks(1, 5, 1)[0]->path.getValue());
    EXPECT_NE(tracks[3]->getUniversalId(), -1);
    EXPECT_EQ(usb2->getLocalTrackId(tracks[3]->getUniversalId()), tracks[3]->id.getValue());
    auto performance = usb2->getPerformanceDataConnection();
    EXPECT_EQ(libtest::column(*performance, "SELECT COUNT(*) FROM PerformanceData"),
              std::vector<std::string>{"2"});
    performance.reset();
    EXPECT_FALSE(nowhere->getDatabase());

    // A failing group leaves its database as it was; the other group is still written.
    auto more = filesOn(drive("USB1"), 2, 7, 20);
    auto more2 = filesOn(drive("USB2"), 2, 8, 30);
    more.insert(more.end(), more2.begin(), more2.end());
    ASSERT_TRUE(injectFailure(usb2, "Track", 2));
    EXPECT_EQ(librarian().addTracks(more, false, MainDatabase, DatabaseInterruptor(), false),
              ConstraintViolated);
    ASSERT_TRUE(removeFailure(usb2));
    EXPECT_EQ(number(usb1, "SELECT COUNT(*) FROM Track"), 5);
    EXPECT_EQ(number(usb2, "SELECT COUNT(*) FROM Track"), 2);
    auto performance2 = usb2->getPerformanceDataConnection();
    EXPECT_EQ(libtest::column(*performance2, "SELECT COUNT(*) FROM PerformanceData"),
              std::vector<std::string>{"2"});
    performance2.reset();
    librarian().clearTracksAddedCallback();
    EXPECT_EQ(checks(usb1), "ok");
    EXPECT_EQ(checks(usb2), "ok");
}

TEST_F(LibraryMaintenanceTest, CopiesRememberWhereTheyCameFrom)
{
    auto usb1 = mainDatabase("USB1");
    auto usb2 = mainDatabase("USB2");
    auto originals = seed(usb1, 900, 3);
    ASSERT_EQ(originals.size(), 900u);
    const std::string uuid1 = usb1->getUuid();
    std::vector<long long> sourceIds;
    std::vector<std::shared_ptr<Track>> copies;
    for (const auto& original : originals) {
        sourceIds.push_back(original->id.getValue());
        auto copy = Track::makeSharedCopy(*original);
        copy->path.setValue(drive("USB2") + "/" + original->path.getValue());
        copies.push_back(copy);
    }
    ASSERT_EQ(librarian().addTracks(copies, true, MainDatabase, DatabaseInterruptor(), false),
              Success);
    EXPECT_EQ(number(usb2, "SELECT COUNT(*) FROM CopiedTrack"), 900);
    EXPECT_EQ(number(usb2, "SELECT COUNT(*) FROM CopiedTrack c JOIN Track t ON t.id = c.trackId "
                           "WHERE c.uuidOfSourceDatabase = '" +
                               uuid1 + "'"),
              900);
    EXPECT_EQ(number(usb2, "SELECT idOfTrackInSourceDatabase FROM CopiedTrack WHERE trackId = " +
                               std::to_string(copies[17]->id.getValue())),
              sourceIds[17]);
    // The copy is found again from its original.
    auto found = findCopyOfTrack(*originals[17], usb2);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id.getValue(), copies[17]->id.getValue());
    EXPECT_FALSE(findCopyOfTrack(*originals[17], usb1));
    EXPECT_EQ(checks(usb2), "ok");
}

TEST_F(LibraryMaintenanceTest, BatchesOfTracksNeverReplaceStoredTracks)
{
    auto database = mainDatabase("USB1");
    auto tracks = seed(database, 2, 9);
    auto playlist = list(database, Playlist, {"Keep"});
    ASSERT_EQ(playlist->addTracks(tracks, -1, true, true), Success);
    // Rows with taken keys: the batch fails instead of deleting what hangs on the tracks.
    std::vector<std::shared_ptr<Track>> again;
    for (const auto& track : tracks) {
        auto copy = Track::makeSharedCopy(*track);
        copy->path.setValue(copy->path.getValue() + ".other");
        again.push_back(copy);
    }
    auto lease = database->getMetaDataConnection();
    EXPECT_EQ(MappingClassBase::insertBatchInChunks(*lease, again), ConstraintViolated);
    EXPECT_EQ(MappingClassBase::insertBatch(*lease, again, true), ConstraintViolated);
    lease.reset();
    EXPECT_EQ(entries(*playlist).size(), 2u);
    EXPECT_EQ(number(database, "SELECT COUNT(*) FROM MetaData WHERE id = " +
                                   std::to_string(tracks[0]->id.getValue()) + " AND type = 1"),
              1);
    EXPECT_EQ(checks(database), "ok");

    // The track batch with performance data: interrupted before it starts, nothing is written.
    auto batch = filesOn(drive("USB1"), 2, 10, 50);
    DatabaseInterruptor interruptor;
    interruptor.interrupt();
    std::vector<std::pair<std::shared_ptr<Track>, std::shared_ptr<PerformanceData>>> pairs;
    for (const auto& track : batch)
        pairs.emplace_back(track, PerformanceData::create());
    EXPECT_EQ(database->insertTracksWithPerformanceData(pairs, interruptor, false), Interrupted);
    EXPECT_EQ(number(database, "SELECT COUNT(*) FROM Track"), 2);
    ASSERT_EQ(database->insertTracksWithPerformanceData(pairs, DatabaseInterruptor(), false),
              Success);
    EXPECT_EQ(number(database, "SELECT COUNT(*) FROM Track"), 4);
    EXPECT_EQ(batch[0]->getDatabase(), database);
    EXPECT_EQ(pairs[1].second->id.getValue(), batch[1]->id.getValue());
}

TEST_F(LibraryMaintenanceTest, RemovedTracksTakeTheirReferencesAlong)
{
    auto usb1 = mainDatabase("USB1");
    auto usb2 = mainDatabase("USB2");
    auto usb3 = mainDatabase("USB3");
    auto tracks = seed(usb1, 3, 13);
    auto playlist = list(usb2, Playlist, {"Refs"});
    ASSERT_EQ(playlist->addTracks(tracks, -1, true, true), Success);
    long long inUsb3 = -1;
    ASSERT_EQ(librarian().copyOrUpdateTrackReferenceToDatabase(usb3, *tracks[0], inUsb3), Success);
    notifications.clear();

    // The track and both references go; the list's remaining entries are renumbered.
    EXPECT_TRUE(librarian().removeTracks({tracks[0]->getUniversalId()}));
    EXPECT_EQ(number(usb1, "SELECT COUNT(*) FROM Track"), 2);
    EXPECT_EQ(number(usb2, "SELECT COUNT(*) FROM Track"), 2);
    EXPECT_EQ(number(usb3, "SELECT COUNT(*) FROM Track"), 0);
    EXPECT_EQ(texts(usb2, "SELECT trackNumber FROM ListTrackList ORDER BY trackNumber"),
              (std::vector<std::string>{"1", "2"}));
    EXPECT_FALSE(notifications.linesOf("tracksRemoved").empty());

    // Removing a reference removes the track it stands for.
    auto reference = usb2->getTrackByUniversalId(
        usb2->getUniversalTrackId(number(usb2, "SELECT trackId FROM ListTrackList WHERE "
                                               "trackNumber = 1")));
    ASSERT_TRUE(reference);
    EXPECT_TRUE(librarian().removeTracks({reference->getUniversalId()}));
    EXPECT_EQ(number(usb1, "SELECT COUNT(*) FROM Track"), 1);
    EXPECT_EQ(number(usb2, "SELECT COUNT(*) FROM Track"), 1);
    EXPECT_TRUE(librarian().removeTracks({}));
    for (const auto& database : {usb1, usb2, usb3})
        EXPECT_EQ(checks(database), "ok");
}

TEST_F(LibraryMaintenanceTest, ADeletedTracksUniversalIdNeverAnswersForAReusedLocalId)
{
    auto database = mainDatabase("USB1");
    auto tracks = seed(database, 2, 14);
    const long long universal = tracks[1]->getUniversalId();
    const long long local = tracks[1]->id.getValue();
    auto lease = database->getMetaDataConnection();
    ASSERT_EQ(Track::deleteTracks(*lease, {local}), Success);
    lease.reset();
    EXPECT_FALSE(database->holdsTrackUniversalId(universal));
    EXPECT_FALSE(database->getTrackByUniversalId(universal));
    // The next insert takes the same local id (the maximum plus one) and a new universal id.
    auto next = seed(database, 1, 15, 100);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0]->id.getValue(), local);
    EXPECT_NE(next[0]->getUniversalId(), universal);
    EXPECT_FALSE(librarian().getTrackByUniversalId(universal));
}

TEST_F(LibraryMaintenanceTest, EmptyingADatabaseDeletesEveryRowOfItsFile)
{
    auto database = mainDatabase("USB1");
    auto tracks = seed(database, 3, 16);
    ASSERT_EQ(list(database, Crate, {"A", "B"})->addTracks(tracks, -1, false, true), Success);
    ASSERT_TRUE(list(database, HistoryList, {"H"}));
    auto meta =
        std::static_pointer_cast<UniqueDatabaseConnection>(database->getMetaDataConnection());
    auto* sqlite = dynamic_cast<DatabaseConnectionSqlite*>(meta->connection().get());
    ASSERT_TRUE(sqlite);
    ASSERT_EQ(sqlite->emptyDatabase(), Success);
    for (const char* table : {"Track", "MetaData", "MetaDataInteger", "AlbumArt", "List",
                              "ListTrackList", "ListParentList", "ListHierarchy"})
        EXPECT_EQ(number(database, std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
    EXPECT_EQ(number(database, "SELECT COUNT(*) FROM Information"), 1);
    EXPECT_FALSE(database->holdsTrackUniversalId(tracks[0]->getUniversalId()));
    auto performance = std::static_pointer_cast<UniqueDatabaseConnection>(
        database->getPerformanceDataConnection());
    auto* performanceSqlite =
        dynamic_cast<DatabaseConnectionSqlite*>(performance->connection().get());
    ASSERT_EQ(performanceSqlite->emptyDatabase(), Success);
    EXPECT_EQ(libtest::column(*performance, "SELECT COUNT(*) FROM PerformanceData"),
              std::vector<std::string>{"0"});
    ASSERT_EQ(sqlite->releaseDatabaseConnection(), Success);
    EXPECT_EQ(sqlite->emptyDatabase(), NotOpen);
}

TEST_F(LibraryMaintenanceTest, FileAvailabilityIsWrittenWhereTheTracksAre)
{
    auto usb1 = mainDatabase("USB1");
    auto usb2 = mainDatabase("USB2");
    auto one = seed(usb1, 2, 17);
    auto two = seed(usb2, 1, 18);
    notifications.clear();
    ASSERT_EQ(librarian().setFileAvailability({one[1]->getUniversalId(), 987654}, false), Success);
    EXPECT_EQ(texts(usb1, "SELECT id || ':' || text FROM MetaData WHERE type = 16 ORDER BY id"),
              (std::vector<std::string>{std::to_string(one[0]->id.getValue()) + ":1",
                                        std::to_string(one[1]->id.getValue()) + ":0"}));
    EXPECT_EQ(texts(usb2, "SELECT text FROM MetaData WHERE type = 16"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(notifications.linesOf("trackChanged"),
              (std::vector<std::string>{"trackChanged " + std::to_string(one[1]->getUniversalId()),
                                        "trackChanged 987654"}));
}

TEST_F(LibraryMaintenanceTest, ThePlayedIndicatorIsReadOnceAndWrittenWhenItChanges)
{
    auto database = mainDatabase("USB1");
    EXPECT_EQ(database->getCurrentPlayedIndicator(), 0);
    database->setCurrentPlayedIndicator(42);
    EXPECT_EQ(database->getCurrentPlayedIndicator(), 42);
    EXPECT_EQ(number(database, "SELECT currentPlayedIndiciator FROM Information"), 42);
    // A database without Information row answers 0 until one exists.
    auto lease = database->getMetaDataConnection();
    ASSERT_EQ(lease->execute("DELETE FROM Information", {}), Success);
    lease.reset();
    auto fresh = Database::create(fixture.log.callback(), librarian().shared_from_this(),
                                  MainDatabase, database->getRootPath());
    EXPECT_EQ(fresh->getCurrentPlayedIndicator(), 0);
}

TEST_F(LibraryMaintenanceTest, TableStatementsMeasureTestAndEmpty)
{
    auto database = mainDatabase("USB1");
    auto tracks = seed(database, 2, 19);
    auto playlist = list(database, Playlist, {"P"});
    auto crate = list(database, Crate, {"C"});
    ASSERT_EQ(playlist->addTracks(tracks, -1, true, true), Success);
    auto lease = database->getMetaDataConnection();

    bool exists = false;
    ASSERT_EQ(Track::existsWithPath(tracks[0]->absolutePath(), *lease, exists), Success);
    EXPECT_TRUE(exists);
    ASSERT_EQ(Track::existsWithPath(tracks[0]->path.getValue(), *lease, exists), Success);
    EXPECT_TRUE(exists);
    ASSERT_EQ(Track::existsWithPath(drive("USB1") + "/none.mp3", *lease, exists), Success);
    EXPECT_FALSE(exists);

    long long size = -1;
    ASSERT_EQ(Track::getMetaDataSize(tracks[0]->id.getValue(), *lease, size), Success);
    EXPECT_GT(size, static_cast<long long>(tracks[0]->title.getValue().size()));
    EXPECT_EQ(Track::getMetaDataSize(99999, *lease, size), NoMoreRows);
    EXPECT_EQ(size, 0);

    int highest = -7;
    EXPECT_EQ(ListTrackList::getHighestTrackNumber(*lease, crate->id.getValue(), Crate, highest),
              NoMoreRows);
    EXPECT_EQ(highest, -7);
    ASSERT_EQ(lease->execute("UPDATE ListTrackList SET trackNumber = 7 WHERE trackNumber = 2", {}),
              Success);
    ASSERT_EQ(
        ListTrackList::getHighestTrackNumber(*lease, playlist->id.getValue(), Playlist, highest),
        Success);
    EXPECT_EQ(highest, 7);

    ASSERT_EQ(Information::updateSchemaVersion(1, 16, 2, *lease), Success);
    EXPECT_EQ(texts(database, "SELECT schemaVersionMajor || '.' || schemaVersionMinor || '.' || "
                              "schemaVersionPatch FROM Information"),
              std::vector<std::string>{"1.16.2"});

    auto* sqlite = dynamic_cast<DatabaseConnectionSqlite*>(
        std::static_pointer_cast<UniqueDatabaseConnection>(lease)->connection().get());
    ASSERT_TRUE(sqlite);
    ASSERT_EQ(sqlite->deletePlaylists(), Success);
    EXPECT_EQ(number(database, "SELECT COUNT(*) FROM List"), 1);
    ASSERT_EQ(sqlite->deleteAll<CopiedTrack>(), Success);
    ASSERT_EQ(sqlite->deleteAll<Track>(), Success);
    EXPECT_EQ(number(database, "SELECT COUNT(*) FROM Track"), 0);
    ASSERT_EQ(sqlite->deleteAll<Track>(), Success); // an empty table too
    lease.reset();
    EXPECT_EQ(checks(database), "ok");
}

TEST_F(LibraryMaintenanceTest, ClosingAPoolWaitsForTheStatementsOfOtherThreads)
{
    auto database = mainDatabase("USB1");
    seed(database, 1, 20);
    auto pool = database->getMetaDataPool();
    std::promise<void> leased;
    std::promise<int> finished;
    std::thread worker([&] {
        auto lease = database->createLease(MetaDataSchema);
        std::shared_ptr<StatementInterface> statement;
        lease->createStatement(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000000000) "
            "SELECT MAX(i) FROM n",
            statement);
        int rc = NoConnection;
        if (statement) {
            std::unique_lock<StatementInterface> lock(*statement);
            leased.set_value();
            rc = statement->executeForNextResult();
        }
        finished.set_value(rc);
        statement.reset();
        lease.reset();
    });
    leased.get_future().wait();
    auto mine = database->createLease(MetaDataSchema);
    ASSERT_TRUE(mine);
    // The running statement is interrupted; the pool waits until its connection came back.
    EXPECT_TRUE(pool->closeAll());
    EXPECT_EQ(pool->leasedCount(), 1) << "the other thread's connection came back";
    EXPECT_EQ(finished.get_future().get(), Interrupted);
    EXPECT_TRUE(mine->isClosed());
    EXPECT_FALSE(database->getMetaDataConnection());
    worker.join();
    EXPECT_TRUE(pool->interruptAll());
}

TEST_F(LibraryMaintenanceTest, ExpiredRowObjectsLeaveTheCaches)
{
    auto database = mainDatabase("USB1");
    auto tracks = seed(database, 3, 21);
    std::vector<std::shared_ptr<Track>> live;
    for (const auto& track : tracks)
        live.push_back(database->getTrackByUniversalId(track->getUniversalId()));
    auto performance = database->getPerformanceDataByUniversalId(tracks[0]->getUniversalId());
    const std::size_t before = database->cachedRowCount();
    database->purgeExpiredEntries();
    EXPECT_EQ(database->cachedRowCount(), before);
    live.clear();
    performance.reset();
    database->purgeExpiredEntries();
    EXPECT_EQ(database->cachedRowCount(), 0u);
}
