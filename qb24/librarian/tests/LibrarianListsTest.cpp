// The librarian's list operations across databases: in-memory and current-device lists, list
// trees, crates by path, removing lists by path, the track queries of lists and databases, and
// the list queries of the multi-database connection.
#include "ListFixture.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/Device.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/List.h"
#include "librarian/ListStructureNode.h"
#include "librarian/MultipleDatabaseConnectionInterface.h"
#include "librarian/MultipleDatabaseConnectionSqlite.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"

#include <gtest/gtest.h>

using namespace librarian;

namespace {

class LibrarianListsTest : public ::testing::Test, public listtest::ListFixture
{
};

// The tree as "title(children)" text.
std::string treeText(const ListStructureNode& node)
{
    std::string text;
    for (const ListStructureNode* child : node.children()) {
        if (!child)
            continue;
        text += (text.empty() ? "" : " ") + child->list()->title.getValue();
        const std::string below = treeText(*child);
        if (!below.empty())
            text += "(" + below + ")";
    }
    return text;
}

} // namespace

TEST_F(LibrarianListsTest, ListsAreKeptInMemoryOrFoundOnTheCurrentDevice)
{
    List memory;
    EXPECT_EQ(librarian().getList(Crate, {"Job", "Result"}, MainDatabase, memory), Success);
    EXPECT_EQ(memory.id.getValue(), -1);
    EXPECT_EQ(memory.path.getValue(), "Job;Result;");
    EXPECT_EQ(memory.title.getValue(), "Result");
    EXPECT_FALSE(memory.getDatabase());
    EXPECT_EQ(memory.getLibrarian(), librarian().shared_from_this());

    List stored;
    EXPECT_EQ(librarian().getList(Playlist, {"Sets"}, MainDatabase, stored),
              Librarian::kNoCurrentDevice);
    auto database = mainDatabase("USB1");
    auto made = list(database, Playlist, {"Sets"});
    librarian().setCurrentDevice(librarian().getDeviceForPath(drive("USB1")));
    EXPECT_EQ(librarian().getList(Playlist, {"Sets"}, MainDatabase, stored), Success);
    EXPECT_EQ(stored.id.getValue(), made->id.getValue());
    EXPECT_EQ(librarian().getList(Playlist, {"Sets"}, SeratoDatabase, stored),
              Librarian::kNoQualifyingDatabase);
    EXPECT_EQ(librarian().getList(Playlist, {"None"}, MainDatabase, stored), NoMoreRows);
}

TEST_F(LibrarianListsTest, TracksOfImportedDatabasesAreGatheredByKind)
{
    EXPECT_FALSE(librarian().getAllTracksOfDatabaseType(FileSystemDatabase, {}));
    EXPECT_FALSE(librarian().getAllTracksOfDatabaseType(StreamingDatabase, {}));
    auto serato = databaseOfKind("USB1", SeratoDatabase);
    mainDatabase("USB1");
    auto tracks = seed(serato, 3, 7);
    auto collection = librarian().getAllTracksOfDatabaseType(SeratoDatabase,
                                                             {{TrackColumnTitle, OrderAscending}});
    ASSERT_TRUE(collection);
    EXPECT_EQ(collection->getSourceFlags() & TrackCollection::SeratoSource,
              TrackCollection::SeratoSource);
    EXPECT_EQ(collection->size(), 3u);

    // Every track of the main databases in an order; an interruption is no failure.
    auto all = librarian().findAllTracksWithOrder(
        {{TrackColumnTitle, OrderAscending}}, SeratoDatabase,
        TrackCollection::create(librarian().shared_from_this(), 1, true), DatabaseInterruptor());
    EXPECT_EQ(all->size(), 3u);
    DatabaseInterruptor interruptor;
    interruptor.interrupt();
    librarian().findAllTracksWithOrder(
        {}, SeratoDatabase, TrackCollection::create(librarian().shared_from_this(), 1, true),
        interruptor);
    EXPECT_TRUE(fixture.log.contains("Track::findAllWithOrderGetUniversalIds was interrupted"));
    EXPECT_FALSE(fixture.log.contains("Failure in Track::findAllWithOrderGetUniversalIds"));
}

TEST_F(LibrarianListsTest, ListsOfTheSameTitleAreMergedIntoOneTree)
{
    auto usb1 = mainDatabase("USB1");
    auto usb2 = mainDatabase("USB2");
    ASSERT_TRUE(list(usb1, Crate, {"Deep", "Dub"}));
    ASSERT_TRUE(list(usb1, Crate, {"Deep", "Techno"}));
    ASSERT_TRUE(list(usb2, Crate, {"Deep", "House"}));
    ASSERT_TRUE(list(usb2, Crate, {"Another"}));
    ASSERT_TRUE(list(usb1, Playlist, {"Not a crate"}));

    ListStructureNode merged(nullptr, nullptr);
    ASSERT_EQ(librarian().getListTree(Crate, MainDatabase, 1, merged), Success);
    EXPECT_EQ(treeText(merged), "Another Deep(Dub House Techno)");

    ListStructureNode single(nullptr, nullptr);
    ASSERT_EQ(librarian().getListTreeOfDatabase(Crate, *usb1, 2, single), Success);
    EXPECT_EQ(treeText(single), "Deep(Dub Techno)");

    ListStructureNode none(nullptr, nullptr);
    ASSERT_EQ(librarian().getListTreeOfDatabase(HistoryList, *usb1, 1, none), Success);
    EXPECT_TRUE(none.children().empty());
}

TEST_F(LibrarianListsTest, RootListsAreThoseThatAreTheirOwnParentInIdAndType)
{
    auto database = mainDatabase("USB1");
    // A crate whose id equals a playlist's id: only its own type decides whether it is a root.
    auto playlist = list(database, Playlist, {"Root playlist"});
    auto lease = database->getMetaDataConnection();
    ASSERT_EQ(lease->execute("INSERT INTO List (id, type, title, path, isFolder, trackCount, "
                             "ordering) VALUES (?, 4, 'Child crate', 'X;Child crate;', 0, 0, 9)",
                             {playlist->id.getValue()}),
              Success);
    ASSERT_EQ(lease->execute("INSERT INTO List (id, type, title, path, isFolder, trackCount, "
                             "ordering) VALUES (?, 4, 'X', 'X;', 1, 0, 8)",
                             {playlist->id.getValue() + 1}),
              Success);
    ASSERT_EQ(lease->execute("INSERT INTO ListParentList VALUES (?, 4, ?, 4)",
                             {playlist->id.getValue(), playlist->id.getValue() + 1}),
              Success);
    ASSERT_EQ(lease->execute("INSERT INTO ListParentList VALUES (?, 4, ?, 4)",
                             {playlist->id.getValue() + 1, playlist->id.getValue() + 1}),
              Success);
    lease.reset();
    auto multi = librarian().getMultipleDatabaseConnection();
    std::vector<std::shared_ptr<List>> roots;
    ASSERT_EQ(MultipleDatabaseConnectionSqlite::selectRootLists(
                  Crate, *multi, {database->getMetaDataConnection()}, 2, roots),
              Success);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots.front()->title.getValue(), "X");
    EXPECT_EQ(roots.front()->getDatabase(), database);

    std::vector<std::shared_ptr<List>> children;
    auto folder = List::create();
    ASSERT_EQ(multi->getDatabaseCount() > 0, true);
    ASSERT_EQ(MultipleDatabaseConnectionSqlite::selectChildLists(
                  *multi, {database->getUniversalListId(playlist->id.getValue() + 1, Crate)}, 1,
                  children),
              Success);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children.front()->title.getValue(), "Child crate");
    children.push_back(folder);
    ASSERT_EQ(MultipleDatabaseConnectionSqlite::selectChildLists(*multi, {}, 1, children), Success);
    EXPECT_TRUE(children.empty());
}

// The children of a crate path on two drives: one row per path, whichever drive holds it, never
// the parent itself, never a list of another kind or below another parent.
TEST_F(LibrarianListsTest, ChildListsOfAPathAcrossDrivesComeOncePerPath)
{
    auto usb1 = mainDatabase("USB1");
    auto usb2 = mainDatabase("USB2");
    for (const auto& database : {usb1, usb2}) {
        list(database, Crate, {"House", "Deep"});
        list(database, Playlist, {"House", "Warm"});
    }
    list(usb1, Crate, {"House", "Acid"});
    list(usb2, Crate, {"House", "Vocal"});
    list(usb2, Crate, {"Techno", "Dark"});
    auto multi = librarian().getMultipleDatabaseConnection();
    ASSERT_TRUE(multi);
    auto parent = List::create();
    parent->type.setValue(Crate);
    parent->path.setValue("House;");
    std::vector<std::shared_ptr<List>> children;
    ASSERT_EQ(MultipleDatabaseConnectionSqlite::selectChildListsByPath(
                  *multi, {usb1->getMetaDataConnection(), usb2->getMetaDataConnection()}, *parent,
                  children),
              Success);
    std::vector<std::string> paths;
    for (const auto& child : children) {
        paths.push_back(child->path.getValue());
        EXPECT_TRUE(child->getDatabase() == usb1 || child->getDatabase() == usb2);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"House;Acid;", "House;Deep;", "House;Vocal;"}));

    // Only the databases asked for take part.
    children.clear();
    ASSERT_EQ(MultipleDatabaseConnectionSqlite::selectChildListsByPath(
                  *multi, {usb2->getMetaDataConnection()}, *parent, children),
              Success);
    paths.clear();
    for (const auto& child : children)
        paths.push_back(child->path.getValue());
    EXPECT_EQ(paths, (std::vector<std::string>{"House;Deep;", "House;Vocal;"}));
}

TEST_F(LibrarianListsTest, TracksGoToTheCrateOfTheirOwnDatabaseOrOfTheirDrive)
{
    auto main1 = mainDatabase("USB1");
    auto serato1 = databaseOfKind("USB1", SeratoDatabase);
    auto main2 = mainDatabase("USB2");
    auto one = seed(main1, 2, 61);
    auto seratoTracks = seed(serato1, 1, 62);
    auto two = seed(main2, 1, 63);
    notifications.clear();

    ASSERT_EQ(
        librarian().addTracksToList({one[0], two[0], one[1]}, {"Gig", "Crate"}, MainDatabase, -1),
        Success);
    EXPECT_EQ(number(main1, "SELECT COUNT(*) FROM ListTrackList l JOIN List c ON c.id = l.listId "
                            "WHERE c.path = 'Gig;Crate;' AND c.type = 4"),
              2);
    EXPECT_EQ(number(main2, "SELECT COUNT(*) FROM ListTrackList"), 1);
    // Crates are announced by their path (each database's crate, and the whole path once more).
    const auto counts = notifications.linesOf("count");
    ASSERT_FALSE(counts.empty());
    for (const std::string& line : counts)
        EXPECT_EQ(line, "count 4:Gig;Crate;");
    EXPECT_EQ(librarian().addTracksToList(one, {}, MainDatabase, -1), Success);

    // A track of a database outside the mask goes to its drive's database of the mask.
    ASSERT_EQ(librarian().addTrackToCrateByPath(seratoTracks[0]->getUniversalId(), {"Picked"},
                                                MainDatabase),
              Success);
    EXPECT_EQ(number(main1, "SELECT COUNT(*) FROM List WHERE path = 'Picked;'"), 1);
    EXPECT_EQ(number(serato1, "SELECT COUNT(*) FROM List"), 0);
    EXPECT_EQ(librarian().addTrackToCrateByPath(seratoTracks[0]->getUniversalId(), {"Picked"},
                                                RekordboxDatabase),
              Librarian::kNoDatabaseOfKind);
    EXPECT_EQ(librarian().addTrackToCrateByPath(123456, {"Picked"}, MainDatabase),
              Librarian::kUnknownTrack);

    // A reference whose track is gone writes nothing.
    long long reference = -1;
    ASSERT_EQ(librarian().copyOrUpdateTrackReferenceToDatabase(main2, *one[0], reference), Success);
    auto lease = main1->getMetaDataConnection();
    ASSERT_EQ(Track::deleteTracks(*lease, {one[0]->id.getValue()}), Success);
    lease.reset();
    auto dangling = main2->getTrackByUniversalId(main2->getUniversalTrackId(reference));
    ASSERT_TRUE(dangling);
    EXPECT_EQ(librarian().addTrackToCrateByPath(dangling->getUniversalId(), {"Gone"}, MainDatabase),
              Librarian::kReferencedTrackGone);
    EXPECT_EQ(librarian().addTracksToList({dangling}, {"Gone"}, MainDatabase, -1),
              Librarian::kReferencedTrackGone);
    EXPECT_EQ(librarian().addTracksToList({nullptr}, {"Gone"}, MainDatabase, -1),
              Librarian::kUnknownTrack);
    EXPECT_EQ(number(main2, "SELECT COUNT(*) FROM List WHERE title = 'Gone'"), 0);
    EXPECT_EQ(checks(main1), "ok");
    EXPECT_EQ(checks(main2), "ok");
}

TEST_F(LibrarianListsTest, ListsAreRemovedByTheirExactPathOnEveryDevice)
{
    auto usb1 = mainDatabase("USB1");
    auto usb2 = mainDatabase("USB2");
    for (const auto& database : {usb1, usb2}) {
        ASSERT_TRUE(list(database, Crate, {"100%", "Inner"}));
        ASSERT_TRUE(list(database, Crate, {"100x"}));
        ASSERT_TRUE(list(database, Crate, {"1000%"}));
        ASSERT_TRUE(list(database, Playlist, {"100%"}));
    }
    ASSERT_TRUE(list(usb1, Crate, {"a_b"}));
    ASSERT_TRUE(list(usb1, Crate, {"aXb"}));
    notifications.clear();
    ASSERT_EQ(librarian().removeListByPath(Crate, {"100%"}, MainDatabase), Success);
    for (const auto& database : {usb1, usb2}) {
        EXPECT_EQ(number(database, "SELECT COUNT(*) FROM List WHERE type = 4 AND path LIKE "
                                   "'100\\%%' ESCAPE '\\'"),
                  0);
        EXPECT_EQ(number(database, "SELECT COUNT(*) FROM List WHERE path IN ('100x;', "
                                   "'1000%;')"),
                  2);
        EXPECT_EQ(number(database, "SELECT COUNT(*) FROM List WHERE type = 1"), 1);
        EXPECT_EQ(checks(database), "ok");
    }
    EXPECT_EQ(notifications.linesOf("removed"),
              (std::vector<std::string>{"removed " + usb1->getUuid() + " 4:100%;",
                                        "removed " + usb2->getUuid() + " 4:100%;"}));
    ASSERT_EQ(librarian().removeListByPath(Crate, {"a_b"}, MainDatabase), Success);
    EXPECT_EQ(texts(usb1, "SELECT path FROM List WHERE path LIKE 'a%'"),
              std::vector<std::string>{"aXb;"});
    EXPECT_EQ(librarian().removeListByPath(Crate, {"a;b"}, MainDatabase), ListPathInvalid);
}

TEST_F(LibrarianListsTest, ListsOfATypeAreReadWithTheirDatabase)
{
    auto database = mainDatabase("USB1");
    ASSERT_TRUE(list(database, Playlist, {"B"}));
    ASSERT_TRUE(list(database, Playlist, {"A"}));
    ASSERT_TRUE(list(database, Crate, {"C"}));
    const auto lists = database->getListsOfType(Playlist, MainDatabase);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0]->title.getValue(), "B");
    EXPECT_EQ(lists[1]->getDatabase(), database);
    EXPECT_TRUE(database->getListsOfType(Playlist, SeratoDatabase).empty());
    EXPECT_EQ(collectAllListsOfType1(librarian()).size(), 2u);
}

TEST_F(LibrarianListsTest, TrackCountsByPathAreHeldBackUnderABatchKey)
{
    librarian().notifyTrackCountChangedByPath({"A"}, Crate, 77, false);
    EXPECT_TRUE(notifications.linesOf("count").empty());
    librarian().getNotifier()->commitDeferred(77);
    EXPECT_EQ(notifications.linesOf("count"), std::vector<std::string>{"count 4:A;"});
    EXPECT_EQ(librarian().notifyTrackCountChangedByPath({"B"}, Crate, false), Success);
    librarian().notifyTrackCountChanged(42, false);
    EXPECT_EQ(notifications.linesOf("count"),
              (std::vector<std::string>{"count 4:A;", "count 4:B;", "count 42"}));
}

TEST_F(LibrarianListsTest, TracksOfAListAreGatheredFromTheConnectionsGiven)
{
    auto usb1 = mainDatabase("USB1");
    auto usb2 = mainDatabase("USB2");
    auto one = seed(usb1, 2, 71);
    auto two = seed(usb2, 1, 72);
    auto crate1 = list(usb1, Crate, {"Both"});
    auto crate2 = list(usb2, Crate, {"Both"});
    ASSERT_EQ(crate1->addTracks(one, -1, false, true), Success);
    ASSERT_EQ(crate2->addTracks(two, -1, false, true), Success);

    auto fromOne = librarian().getTracksOfListFromConnections(
        crate1, {}, {usb1->getMetaDataConnection()},
        TrackCollection::create(librarian().shared_from_this(), 4, true), DatabaseInterruptor());
    EXPECT_EQ(fromOne->size(), 2u);
    EXPECT_EQ(fromOne->getSourceList(), crate1);
    auto attached = librarian().getTracksOfListFromAttachedDatabases(
        crate1, {}, MainDatabase, TrackCollection::create(librarian().shared_from_this(), 4, true),
        DatabaseInterruptor());
    EXPECT_EQ(attached->size(), 3u);
    auto none = librarian().getTracksOfListFromAttachedDatabases(
        crate1, {}, SeratoDatabase,
        TrackCollection::create(librarian().shared_from_this(), 4, true), DatabaseInterruptor());
    EXPECT_EQ(none->size(), 0u);
    EXPECT_FALSE(
        librarian().getTracksOfListFromConnections(crate1, {}, {}, nullptr, DatabaseInterruptor()));
    EXPECT_TRUE(fixture.log.contains("Unable to pass result back, pointer was empty!"));

    // A crate without path over devices without databases of the mask: an empty collection
    // with its totals.
    auto pathless = List::create();
    pathless->type.setValue(Crate);
    auto empty = librarian().getTracksOfListOnDevices(
        pathless, {}, {librarian().getDeviceForPath(drive("USB1"))}, SeratoDatabase,
        TrackCollection::create(librarian().shared_from_this(), 4, true), DatabaseInterruptor());
    EXPECT_EQ(empty->size(), 0u);
    EXPECT_TRUE(empty->isComplete());
    auto everything = librarian().getTracksOfListOnDevices(
        pathless, {{TrackColumnTitle, OrderAscending}},
        {librarian().getDeviceForPath(drive("USB1")), librarian().getDeviceForPath(drive("USB2"))},
        MainDatabase, TrackCollection::create(librarian().shared_from_this(), 4, true),
        DatabaseInterruptor());
    EXPECT_EQ(everything->size(), 3u);
}

TEST_F(LibrarianListsTest, JobsCollectTheTracksOfACrateAndQueryAListByPath)
{
    auto usb1 = mainDatabase("USB1");
    auto usb2 = mainDatabase("USB2");
    auto one = seed(usb1, 2, 81);
    auto two = seed(usb2, 1, 82);
    auto crate = list(usb1, Crate, {"Set"});
    auto below = list(usb1, Crate, {"Set", "Warm-up"});
    auto other = list(usb2, Crate, {"Set"});
    ASSERT_TRUE(crate && below && other);
    ASSERT_EQ(crate->addTracks({one[0]}, -1, false, true), Success);
    ASSERT_EQ(below->addTracks({one[1]}, -1, false, true), Success);
    ASSERT_EQ(other->addTracks(two, -1, false, true), Success);
    const std::vector<std::shared_ptr<DatabaseConnectionInterface>> both = {
        usb1->getMetaDataConnection(), usb2->getMetaDataConnection()};

    // The crate with the crate below it, on both drives; the collection shows the crate.
    auto collected = collectTracksOfCrate(
        librarian(), crate, both, TrackCollection::create(librarian().shared_from_this(), 1, true),
        DatabaseInterruptor());
    ASSERT_TRUE(collected);
    EXPECT_EQ(collected->size(), 3u);
    EXPECT_NE(collected->getSourceFlags() & TrackCollection::CrateSource, 0);
    EXPECT_EQ(collected->getSourceList(), crate);
    EXPECT_EQ(collected->getSorting(), List::kDefaultTrackOrdering);
    EXPECT_FALSE(collectTracksOfCrate(librarian(), crate, both, nullptr, DatabaseInterruptor()));

    // An interrupted collection is logged as an interruption only.
    DatabaseInterruptor stopped;
    stopped.interrupt();
    auto interrupted = collectTracksOfCrate(
        librarian(), crate, both, TrackCollection::create(librarian().shared_from_this(), 1, true),
        stopped);
    ASSERT_TRUE(interrupted);
    EXPECT_TRUE(fixture.log.contains("Retrieving tracks of crate was interrupted"));
    EXPECT_FALSE(fixture.log.contains("Failure while retrieving tracks of crate"));

    // The list query by path: the crate at exactly this path on the drives given.
    auto lease = librarian().getMultipleDatabaseConnection();
    ASSERT_TRUE(lease);
    const struct
    {
        std::vector<std::string> path;
        std::vector<std::shared_ptr<DatabaseConnectionInterface>> databases;
        std::size_t tracks;
    } cases[] = {
        {{"Set"}, both, 2u},
        {{"Set"}, {both[0]}, 1u},
        {{"Set", "Warm-up"}, both, 1u},
        {{"Nowhere"}, both, 0u},
    };
    for (const auto& c : cases) {
        auto result = TrackCollection::create(librarian().shared_from_this(), 4, true);
        EXPECT_EQ(queryTracksOfList(*lease, Crate, c.path, false, c.databases, result,
                                    DatabaseInterruptor()),
                  Success)
            << c.path.back();
        EXPECT_EQ(result->size(), c.tracks) << c.path.back() << " " << c.databases.size();
    }
}
