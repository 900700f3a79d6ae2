// A list's entries: tracks of one drive in a list of another (through references), positions,
// removal, moves, crates, collections of lists across databases, failures that leave the list
// as it was, and the notifications in the order the observers get them.
#include "ListFixture.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DatabaseInterruptor.h"
#include "librarian/Device.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/List.h"
#include "librarian/ListTrackList.h"
#include "librarian/ListTrackQuery.h"
#include "librarian/MultipleDatabaseConnectionInterface.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"

#include <gtest/gtest.h>

#include <thread>

using namespace librarian;

namespace {

class ListEntriesTest : public ::testing::Test, public listtest::ListFixture
{
};

std::vector<std::string> trackIdsOf(const std::vector<std::shared_ptr<Track>>& tracks)
{
    std::vector<std::string> ids;
    for (const auto& track : tracks)
        ids.push_back(std::to_string(track->id.getValue()));
    return ids;
}

} // namespace

TEST_F(ListEntriesTest, TracksOfAnotherDriveAreListedThroughReferences)
{
    auto usb1 = mainDatabase("USB1");
    auto usb2 = mainDatabase("USB2");
    ASSERT_TRUE(usb1 && usb2);
    auto tracks = seed(usb1, 3, 21);
    ASSERT_EQ(tracks.size(), 3u);
    auto playlist = list(usb2, Playlist, {"Gig"});
    ASSERT_TRUE(playlist);
    notifications.clear();

    ASSERT_EQ(playlist->addTracks(tracks, -1, true, true), Success);
    // Each track got a reference row in USB2 that names its row in USB1.
    const std::string uuid1 = usb1->getUuid();
    EXPECT_EQ(texts(usb2, "SELECT idTrackInExternalDatabase || '@' || uuidOfExternalDatabase FROM "
                          "Track WHERE isExternalTrack = 1 ORDER BY id"),
              (std::vector<std::string>{std::to_string(tracks[0]->id.getValue()) + "@" + uuid1,
                                        std::to_string(tracks[1]->id.getValue()) + "@" + uuid1,
                                        std::to_string(tracks[2]->id.getValue()) + "@" + uuid1}));
    // The entries point at the references and keep where the tracks come from.
    const auto references = texts(usb2, "SELECT id FROM Track ORDER BY id");
    const auto rows = entries(*playlist);
    ASSERT_EQ(rows.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rows[i], references[i] + "/" + std::to_string(i + 1) + "/" +
                               std::to_string(tracks[i]->id.getValue()) + "/" + uuid1);

    // Announced once the entries were written: the count, then the tracks written, in order.
    const auto lines = notifications.lines();
    const auto count = std::find(lines.begin(), lines.end(),
                                 "count " + std::to_string(playlist->getUniversalId()));
    const auto added =
        std::find(lines.begin(), lines.end(),
                  "tracksAdded " + std::to_string(playlist->getUniversalId()) + " 3 at 1");
    ASSERT_NE(count, lines.end());
    ASSERT_NE(added, lines.end());
    EXPECT_LT(count, added);

    // The playlist's collection finds the tracks, and each resolves to the file on USB1.
    auto collection = playlist->getTrackCollection(DatabaseInterruptor());
    ASSERT_TRUE(collection);
    ASSERT_EQ(collection->size(), 3u);
    EXPECT_EQ(notifications.tracksAdded().back().universalTrackIds, collection->getUniversalIds());
    for (unsigned i = 0; i < 3; ++i) {
        auto track = collection->getTrackAt(i);
        ASSERT_TRUE(track);
        EXPECT_TRUE(track->isExternalTrack.getValue());
        EXPECT_EQ(track->absolutePath(), tracks[i]->absolutePath());
        EXPECT_EQ(track->title.getValue(), tracks[i]->title.getValue());
    }

    // Adding them again reuses the references.
    ASSERT_EQ(playlist->addTracks({tracks[0]}, -1, true, true), Success);
    EXPECT_EQ(number(usb2, "SELECT COUNT(*) FROM Track"), 3);
    EXPECT_EQ(entries(*playlist).size(), 4u);
    EXPECT_EQ(checks(usb1), "ok");
    EXPECT_EQ(checks(usb2), "ok");
}

TEST_F(ListEntriesTest, PositionsShiftTheFollowingEntries)
{
    auto database = mainDatabase("USB1");
    auto tracks = seed(database, 5, 4);
    auto playlist = list(database, Playlist, {"P"});
    ASSERT_TRUE(playlist);
    ASSERT_EQ(playlist->addTracks({tracks[0], tracks[1]}, -1, true, true), Success);
    ASSERT_EQ(playlist->addTracks({tracks[2], tracks[3]}, 0, true, true), Success);
    ASSERT_EQ(playlist->addTrack(tracks[4], 1, true, true), Success);
    EXPECT_EQ(texts(database, "SELECT trackId FROM ListTrackList ORDER BY trackNumber"),
              trackIdsOf({tracks[2], tracks[4], tracks[3], tracks[0], tracks[1]}));
    EXPECT_EQ(texts(database, "SELECT trackNumber FROM ListTrackList ORDER BY trackNumber"),
              (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    // Adding nothing, or only empty tracks, writes nothing.
    EXPECT_EQ(playlist->addTracks({}, -1, true, true), Success);
    EXPECT_EQ(playlist->addTracks({nullptr}, -1, true, true), List::kTrackMissing);
    EXPECT_EQ(entries(*playlist).size(), 5u);
    EXPECT_EQ(checks(database), "ok");
}

TEST_F(ListEntriesTest, AFailedAddLeavesTheListAndTheOtherDatabaseAsTheyWere)
{
    auto usb1 = mainDatabase("USB1");
    auto usb2 = mainDatabase("USB2");
    auto tracks = seed(usb1, 4, 8);
    auto playlist = list(usb2, Playlist, {"Gig"});
    ASSERT_TRUE(playlist);
    auto own = seed(usb2, 1, 3);
    ASSERT_EQ(playlist->addTracks(own, -1, true, true), Success);
    const auto before = entries(*playlist);
    notifications.clear();

    // The third entry fails: no entry, no reference and no announcement stay.
    ASSERT_TRUE(injectFailure(usb2, "ListTrackList", 3));
    EXPECT_EQ(playlist->addTracks(tracks, -1, true, true), ConstraintViolated);
    ASSERT_TRUE(removeFailure(usb2));
    EXPECT_EQ(entries(*playlist), before);
    EXPECT_EQ(number(usb2, "SELECT COUNT(*) FROM Track WHERE isExternalTrack = 1"), 0);
    EXPECT_TRUE(notifications.linesOf("tracksAdded").empty());
    EXPECT_TRUE(notifications.linesOf("count").empty());
    EXPECT_EQ(checks(usb2), "ok");

    // The same for the reference itself.
    ASSERT_TRUE(injectFailure(usb2, "Track", 2));
    EXPECT_EQ(playlist->addTracks(tracks, -1, true, true), ConstraintViolated);
    ASSERT_TRUE(removeFailure(usb2));
    EXPECT_EQ(entries(*playlist), before);
    EXPECT_EQ(number(usb2, "SELECT COUNT(*) FROM Track"), 1);
    EXPECT_EQ(checks(usb2), "ok");
}

TEST_F(ListEntriesTest, RemovedEntriesLeaveTheRestNumberedInTheirOrder)
{
    auto database = mainDatabase("USB1");
    auto tracks = seed(database, 5, 6);
    auto playlist = list(database, Playlist, {"R"});
    ASSERT_EQ(playlist->addTracks(tracks, -1, true, true), Success);
    ASSERT_EQ(playlist->removeTracksByTrackNumbers({2, 4}), Success);
    EXPECT_EQ(texts(database, "SELECT trackId || ':' || trackNumber FROM ListTrackList ORDER BY "
                              "trackNumber"),
              (std::vector<std::string>{std::to_string(tracks[0]->id.getValue()) + ":1",
                                        std::to_string(tracks[2]->id.getValue()) + ":2",
                                        std::to_string(tracks[4]->id.getValue()) + ":3"}));
    // Ids of tracks of another database remove nothing; the rest stays numbered.
    auto other = mainDatabase("USB2");
    auto foreign = seed(other, 1, 2);
    ASSERT_EQ(playlist->removeTracksByUniversalIds({foreign[0]->getUniversalId()}), Success);
    EXPECT_EQ(entries(*playlist).size(), 3u);
    ASSERT_EQ(playlist->removeTracksByUniversalIds({tracks[2]->getUniversalId()}), Success);
    EXPECT_EQ(texts(database, "SELECT trackId || ':' || trackNumber FROM ListTrackList ORDER BY "
                              "trackNumber"),
              (std::vector<std::string>{std::to_string(tracks[0]->id.getValue()) + ":1",
                                        std::to_string(tracks[4]->id.getValue()) + ":2"}));
    EXPECT_EQ(playlist->removeTracksByUniversalIds({}), Success);
    EXPECT_EQ(checks(database), "ok");
}

TEST_F(ListEntriesTest, MovedEntriesKeepWhereTheirTracksComeFrom)
{
    auto usb1 = mainDatabase("USB1");
    auto usb2 = mainDatabase("USB2");
    auto tracks = seed(usb1, 3, 12);
    auto playlist = list(usb2, Playlist, {"Move"});
    ASSERT_EQ(playlist->addTracks(tracks, -1, true, true), Success);
    const auto before = entries(*playlist);
    notifications.clear();

    ASSERT_EQ(playlist->moveTracks({{0, 0}}, 3), Success);
    const auto after = entries(*playlist);
    ASSERT_EQ(after.size(), 3u);
    // Same rows with their origin, the first now last.
    auto strip = [](const std::string& line) {
        const auto first = line.find('/');
        const auto second = line.find('/', first + 1);
        return line.substr(0, first) + line.substr(second);
    };
    EXPECT_EQ(strip(after[0]), strip(before[1]));
    EXPECT_EQ(strip(after[1]), strip(before[2]));
    EXPECT_EQ(strip(after[2]), strip(before[0]));
    EXPECT_EQ(notifications.linesOf("rearranged"),
              std::vector<std::string>{"rearranged " + std::to_string(playlist->getUniversalId())});
    // A destination beyond the list changes nothing.
    EXPECT_EQ(playlist->moveTracks({{0, 0}}, 9), TrackCollection::kDestinationBeyondEnd);
    EXPECT_EQ(entries(*playlist), after);
    EXPECT_EQ(checks(usb2), "ok");
}

TEST_F(ListEntriesTest, SetEntriesNumberOnlyTheTracksOfTheListsDatabase)
{
    auto usb1 = mainDatabase("USB1");
    auto usb2 = mainDatabase("USB2");
    auto own = seed(usb1, 2, 1);
    auto foreign = seed(usb2, 1, 2);
    auto playlist = list(usb1, Playlist, {"Set"});
    notifications.clear();
    ASSERT_EQ(
        playlist->setTracksByUniversalIds(
            {own[0]->getUniversalId(), foreign[0]->getUniversalId(), own[1]->getUniversalId()}),
        Success);
    EXPECT_EQ(texts(usb1, "SELECT trackId || ':' || trackNumber FROM ListTrackList ORDER BY id"),
              (std::vector<std::string>{std::to_string(own[0]->id.getValue()) + ":1",
                                        std::to_string(own[1]->id.getValue()) + ":2"}));
    EXPECT_EQ(notifications.linesOf("count").size(), 1u);
    notifications.clear();
    ASSERT_EQ(playlist->setTracksByUniversalIds({foreign[0]->getUniversalId()}), Success);
    EXPECT_TRUE(notifications.lines().empty());
}

TEST_F(ListEntriesTest, CratesHoldATrackOnceAndGatherTheCratesBelowThem)
{
    auto usb1 = mainDatabase("USB1");
    auto usb2 = mainDatabase("USB2");
    auto one = seed(usb1, 3, 30);
    auto two = seed(usb2, 2, 31);
    // A track without an artist must not be hidden by a sort by artist.
    auto lease = usb1->getMetaDataConnection();
    ASSERT_EQ(
        lease->execute("DELETE FROM MetaData WHERE type = 2 AND id = ?", {one[2]->id.getValue()}),
        Success);
    lease.reset();
    auto deep = list(usb1, Crate, {"Deep"}, true);
    auto dub = list(usb1, Crate, {"Deep", "Dub"});
    auto other = list(usb1, Crate, {"Deeper"});
    auto deep2 = list(usb2, Crate, {"Deep"}, true);
    ASSERT_TRUE(deep && dub && other && deep2);
    ASSERT_EQ(deep->addTracks({one[0]}, -1, false, true), Success);
    ASSERT_EQ(dub->addTracks({one[0], one[1], one[2]}, -1, false, true), Success);
    ASSERT_EQ(other->addTracks({one[1]}, -1, false, true), Success);
    ASSERT_EQ(deep2->addTracks(two, -1, false, true), Success);
    // A crate takes no second entry of a track it holds.
    ASSERT_EQ(dub->addTracks({one[0]}, -1, false, true), Success);
    EXPECT_EQ(entries(*dub).size(), 3u);

    auto lease2 = librarian().getMultipleDatabaseConnection();
    ASSERT_TRUE(lease2);
    auto result = TrackCollection::create(librarian().shared_from_this(), 4, true);
    const TrackOrdering byArtist{{TrackColumnArtist, OrderAscending}};
    ASSERT_EQ(
        findListTracksWithOrder(*lease2, Crate, {"Deep"}, true,
                                {usb1->getMetaDataConnection(), usb2->getMetaDataConnection()},
                                byArtist, true, result, DatabaseInterruptor()),
        Success);
    // "Deep" and "Deep;Dub" of USB1 (not "Deeper"), "Deep" of USB2; each track once per database.
    std::vector<long long> ids = result->getUniversalIds();
    std::sort(ids.begin(), ids.end());
    std::vector<long long> expected = universalIds({one[0], one[1], one[2], two[0], two[1]});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(result->getUniversalIds().front(), one[2]->getUniversalId())
        << "the track without artist sorts first";
    EXPECT_TRUE(result->isComplete());
    // A database that does not take part leaves the result untouched.
    auto untouched = TrackCollection::create(librarian().shared_from_this(), 4, true);
    ASSERT_EQ(findListTracksWithOrder(*lease2, Crate, {"Deep"}, true, {}, byArtist, true, untouched,
                                      DatabaseInterruptor()),
              Success);
    EXPECT_EQ(untouched->size(), 0u);
    EXPECT_FALSE(untouched->isComplete());
    // Crate collections through the crate.
    auto fromCrate = dub->getTrackCollection(DatabaseInterruptor());
    ASSERT_TRUE(fromCrate);
    EXPECT_EQ(fromCrate->size(), 3u);
}

TEST_F(ListEntriesTest, ListPathsInQueriesAreNeverPatterns)
{
    auto database = mainDatabase("USB1");
    auto tracks = seed(database, 3, 2);
    auto percent = list(database, Crate, {"100%"});
    auto near = list(database, Crate, {"100x"});
    auto under = list(database, Crate, {"a_b"});
    auto near2 = list(database, Crate, {"aXb"});
    auto upper = list(database, Crate, {"A_B"});
    ASSERT_EQ(percent->addTracks({tracks[0]}, -1, false, true), Success);
    ASSERT_EQ(near->addTracks({tracks[1]}, -1, false, true), Success);
    ASSERT_EQ(under->addTracks({tracks[2]}, -1, false, true), Success);
    ASSERT_EQ(near2->addTracks({tracks[1]}, -1, false, true), Success);
    ASSERT_EQ(upper->addTracks({tracks[1]}, -1, false, true), Success);
    auto lease = librarian().getMultipleDatabaseConnection();
    for (const auto& c : {std::make_pair(std::string("100%"), tracks[0]),
                          std::make_pair(std::string("a_b"), tracks[2])}) {
        auto result = TrackCollection::create(librarian().shared_from_this(), 4, true);
        ASSERT_EQ(findListTracksWithOrder(*lease, Crate, {c.first}, true,
                                          {database->getMetaDataConnection()}, {}, true, result,
                                          DatabaseInterruptor()),
                  Success);
        EXPECT_EQ(result->getUniversalIds(), std::vector<long long>{c.second->getUniversalId()})
            << c.first;
    }
}

TEST_F(ListEntriesTest, AnInterruptedListQueryIsReportedAsInterrupted)
{
    auto usb1 = mainDatabase("USB1");
    auto tracks = seed(usb1, 3, 40);
    auto crate = list(usb1, Crate, {"Slow"});
    ASSERT_EQ(crate->addTracks(tracks, -1, false, true), Success);
    crate->addDevice(librarian().getDeviceForPath(drive("USB1")));
    DatabaseInterruptor interruptor;
    std::thread([interruptor]() mutable { interruptor.interrupt(); }).join();
    auto collection = TrackCollection::create(librarian().shared_from_this(), 4, true);
    collection = librarian().getTracksOfListOnDevices(crate, {},
                                                      {librarian().getDeviceForPath(drive("USB1"))},
                                                      MainDatabase, collection, interruptor);
    ASSERT_TRUE(collection);
    EXPECT_EQ(collection->size(), 0u);
    EXPECT_TRUE(fixture.log.contains("Retrieving tracks of crate was interrupted"));
    EXPECT_FALSE(fixture.log.contains("Failure while retrieving tracks of crate"));
    // Without the interruption the same call gathers the crate's tracks.
    collection = TrackCollection::create(librarian().shared_from_this(), 4, true);
    collection = librarian().getTracksOfListOnDevices(
        crate, {}, {librarian().getDeviceForPath(drive("USB1"))}, MainDatabase, collection,
        DatabaseInterruptor());
    EXPECT_EQ(collection->size(), 3u);
}

TEST_F(ListEntriesTest, AppendedTracksNameTheirOrigin)
{
    auto usb1 = mainDatabase("USB1");
    auto usb2 = mainDatabase("USB2");
    auto tracks = seed(usb1, 1, 3);
    auto history = list(usb2, HistoryList, {"History"});
    ASSERT_TRUE(history);
    // A track of another database is refused; its reference in this one is taken.
    EXPECT_EQ(history->appendTrackByUniversalId(tracks[0]->getUniversalId(), 1700000000),
              List::kTrackOfAnotherDatabase);
    long long referenceId = -1;
    ASSERT_EQ(librarian().copyOrUpdateTrackReferenceToDatabase(usb2, *tracks[0], referenceId),
              Success);
    notifications.clear();
    const long long reference = usb2->getUniversalTrackId(referenceId);
    ASSERT_EQ(history->appendTrackByUniversalId(reference, 1700000000), Success);
    ASSERT_EQ(history->appendTrackByUniversalId(reference, 1700000100), Success);
    const auto rows = entries(*history);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], std::to_string(referenceId) + "/0/" +
                           std::to_string(tracks[0]->id.getValue()) + "/" + usb1->getUuid());
    EXPECT_EQ(notifications.linesOf("tracksAdded").size(), 2u);
    EXPECT_EQ(notifications.linesOf("tracksAdded").front(),
              "tracksAdded " + std::to_string(history->getUniversalId()) + " 1 at -1");
}

// Tracks removed from a crate-like list leave it and the lists below it in every database of
// the mask, each database with its own track ids; lists whose paths only begin alike, differ in
// case or are of another kind keep them. A database that refuses stops the removal unannounced.
TEST_F(ListEntriesTest, TracksLeaveAListAndItsSubListsInEveryDatabase)
{
    auto usb1 = mainDatabase("RM1");
    auto usb2 = mainDatabase("RM2");
    ASSERT_TRUE(usb1 && usb2);
    const std::vector<std::vector<std::string>> crates{
        {"Crates", "House"}, {"Crates", "House", "Deep"}, {"Crates", "Housework"},
        {"Crates", "HOUSE"}, {"Crates", "Hous_"}};
    std::vector<std::shared_ptr<Track>> tracks[2];
    int n = 0;
    for (const auto& database : {usb1, usb2}) {
        tracks[n] = seed(database, 3, 40 + n);
        ASSERT_EQ(tracks[n].size(), 3u);
        for (const auto& path : crates)
            ASSERT_EQ(list(database, Crate, path)->addTracks(tracks[n], -1, false, false),
                      Success);
        ASSERT_EQ(list(database, Playlist, {"Crates", "House"})->addTracks(tracks[n], -1, false,
                                                                             false),
                  Success);
        ++n;
    }
    const auto counts = [&](const std::shared_ptr<Database>& database) {
        return texts(database, "SELECT type || ':' || path || '=' || (SELECT COUNT(*) FROM "
                               "ListTrackList WHERE listId = List.id AND listType = List.type) "
                               "FROM List WHERE path != 'Crates;' ORDER BY type, path");
    };
    const std::vector<std::string> untouched{"1:Crates;House;=3",      "4:Crates;HOUSE;=3",
                                             "4:Crates;Hous_;=3",      "4:Crates;House;=3",
                                             "4:Crates;House;Deep;=3", "4:Crates;Housework;=3"};
    ASSERT_EQ(counts(usb1), untouched);
    auto house = list(usb1, Crate, {"Crates", "House"});
    notifications.clear();
    ASSERT_EQ(librarian().removeTracksFromListEverywhere(
                  *house, MainDatabase,
                  {tracks[0][0]->getUniversalId(), tracks[1][1]->getUniversalId(),
                   tracks[1][2]->getUniversalId()}),
              Success);
    EXPECT_EQ(counts(usb1), (std::vector<std::string>{"1:Crates;House;=3", "4:Crates;HOUSE;=3",
                                                      "4:Crates;Hous_;=3", "4:Crates;House;=2",
                                                      "4:Crates;House;Deep;=2",
                                                      "4:Crates;Housework;=3"}));
    EXPECT_EQ(counts(usb2), (std::vector<std::string>{"1:Crates;House;=3", "4:Crates;HOUSE;=3",
                                                      "4:Crates;Hous_;=3", "4:Crates;House;=1",
                                                      "4:Crates;House;Deep;=1",
                                                      "4:Crates;Housework;=3"}));
    EXPECT_EQ(notifications.linesOf("count "), std::vector<std::string>{"count 4:Crates;House;"});
    EXPECT_TRUE(fixture.log.contains("Removed tracks from list"));

    // The second database on the way refuses: the first keeps its removal, nothing is posted.
    std::shared_ptr<Database> second;
    for (const auto& weak : librarian().getDevices()) {
        if (const auto device = weak.lock()) {
            for (const auto& held : device->getDatabasePointers())
                if (held == usb1 || held == usb2)
                    second = held;
        }
    }
    ASSERT_TRUE(second);
    const auto first = second == usb1 ? usb2 : usb1;
    ASSERT_EQ(second->getMetaDataConnection()->execute(
                  "CREATE TRIGGER refuse BEFORE DELETE ON ListTrackList BEGIN SELECT "
                  "RAISE(ABORT, 'refused'); END",
                  {}),
              Success);
    const auto before = counts(second);
    notifications.clear();
    std::vector<long long> all;
    for (const auto& made : tracks)
        for (const auto& track : made)
            all.push_back(track->getUniversalId());
    EXPECT_NE(librarian().removeTracksFromListEverywhere(*house, MainDatabase, all), Success);
    EXPECT_EQ(counts(second), before);
    EXPECT_EQ(counts(first)[3], "4:Crates;House;=0");
    EXPECT_TRUE(notifications.linesOf("count ").empty());
    EXPECT_TRUE(fixture.log.contains("Failed to remove tracks from list. Error code:"));
}
