// Creating lists and list paths, finding lists by title and path, the row operations on a
// list's entries and their notifications, on drive databases made by the library code.
#include "ListFixture.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/List.h"
#include "librarian/ListStructureNode.h"
#include "librarian/ListTrackList.h"
#include "librarian/MultipleDatabaseConnectionInterface.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"
#include "librarian/exception.h"

#include <gtest/gtest.h>

using namespace librarian;

namespace {

class ListOperationsTest : public ::testing::Test, public listtest::ListFixture
{
};

std::string orderingsOf(const std::shared_ptr<Database>& database, int type)
{
    std::string text;
    for (const std::string& line :
         listtest::ListFixture::texts(database, "SELECT title || '=' || ordering FROM List WHERE "
                                                "type = " +
                                                    std::to_string(type) + " ORDER BY id"))
        text += (text.empty() ? "" : " ") + line;
    return text;
}

} // namespace

TEST_F(ListOperationsTest, NewListsTakeTheirPlaceAmongTheListsOfTheirType)
{
    auto database = mainDatabase("USB1");
    ASSERT_TRUE(database);
    List a;
    List b;
    List crate;
    ASSERT_EQ(database->createList(a, "A", -1, Playlist, {}, false, -1), Success);
    ASSERT_EQ(database->createList(b, "B", -1, Playlist, {}, false, -1), Success);
    ASSERT_EQ(database->createList(crate, "C", -1, Crate, {}, true, -1), Success);
    EXPECT_EQ(orderingsOf(database, Playlist), "A=1 B=2");
    EXPECT_EQ(orderingsOf(database, Crate), "C=1");
    EXPECT_EQ(a.path.getValue(), "A;");
    EXPECT_TRUE(crate.isFolder.getValue());
    EXPECT_FALSE(a.hasModifiedValues());

    // A list put at 3 among 1..4 moves the former 3 and 4 up.
    List c;
    List d;
    ASSERT_EQ(database->createList(c, "C", -1, Playlist, {}, false, -1), Success);
    ASSERT_EQ(database->createList(d, "D", -1, Playlist, {}, false, -1), Success);
    List third;
    ASSERT_EQ(database->createList(third, "Third", -1, Playlist, {}, false, 3), Success);
    EXPECT_EQ(orderingsOf(database, Playlist), "A=1 B=2 C=4 D=5 Third=3");

    // A root list is its own parent; a child names its parent.
    EXPECT_EQ(number(database, "SELECT listParentId FROM ListParentList WHERE listOriginId = " +
                                   std::to_string(a.id.getValue())),
              a.id.getValue());
    List child;
    ASSERT_EQ(database->createList(child, "Kid", a.id.getValue(), Playlist, {"A"}, false, -1),
              Success);
    EXPECT_EQ(child.path.getValue(), "A;Kid;");
    EXPECT_EQ(number(database, "SELECT listParentId FROM ListParentList WHERE listOriginId = " +
                                   std::to_string(child.id.getValue())),
              a.id.getValue());
    // Names that make no path are refused before anything is written.
    List bad;
    EXPECT_EQ(database->createList(bad, "X;Y", -1, Playlist, {}, false, -1), ListPathInvalid);
    EXPECT_EQ(database->createList(bad, "", -1, Playlist, {}, false, -1), ListPathInvalid);
    EXPECT_EQ(number(database, "SELECT COUNT(*) FROM List"), 7);
    EXPECT_EQ(checks(database), "ok");
}

TEST_F(ListOperationsTest, ListPathsAreFoundOrCreatedWithTheirHierarchy)
{
    auto database = mainDatabase("USB1");
    ASSERT_TRUE(database);
    List list;
    ASSERT_EQ(database->getOrCreateListByPath(Playlist, {"A", "B", "C"}, true, 7, list), Success);
    EXPECT_EQ(list.title.getValue(), "C");
    EXPECT_EQ(list.path.getValue(), "A;B;C;");
    EXPECT_EQ(list.ordering.getValue(), 7);
    const long long c = list.id.getValue();
    EXPECT_EQ(number(database, "SELECT COUNT(*) FROM List"), 3);
    // The closure table holds every ancestor of every list once.
    EXPECT_EQ(texts(database, "SELECT p.title || '>' || c.title FROM ListHierarchy h JOIN List p "
                              "ON p.id = h.listId JOIN List c ON c.id = h.listIdChild ORDER BY 1"),
              (std::vector<std::string>{"A>B", "A>C", "B>C"}));
    std::vector<ListKey> ancestors;
    auto lease = database->getMetaDataConnection();
    ASSERT_EQ(Database::getListAncestors(*lease, c, Playlist, ancestors), Success);
    EXPECT_EQ(ancestors.size(), 2u);

    // Again: the same lists, nothing written.
    List again;
    ASSERT_EQ(database->getOrCreateListByPath(Playlist, {"A", "B", "C"}, true, 7, again), Success);
    EXPECT_EQ(again.id.getValue(), c);
    EXPECT_EQ(number(database, "SELECT COUNT(*) FROM List"), 3);
    EXPECT_EQ(number(database, "SELECT COUNT(*) FROM ListHierarchy"), 3);

    // A title under another parent, or of another type, is another list.
    List other;
    ASSERT_EQ(database->getOrCreateListByPath(Playlist, {"X", "B"}, false, -1, other), Success);
    EXPECT_NE(other.id.getValue(), number(database, "SELECT id FROM List WHERE path = 'A;B;'"));
    List crate;
    ASSERT_EQ(database->getOrCreateListByPath(Crate, {"A"}, false, -1, crate), Success);
    EXPECT_EQ(number(database, "SELECT COUNT(*) FROM List WHERE title = 'A'"), 2);

    List empty;
    EXPECT_EQ(database->getOrCreateListByPath(Playlist, {}, false, -1, empty),
              Librarian::kEmptyListPath);
    auto shared = List::create();
    EXPECT_EQ(librarian().getOrCreateList(Playlist, nullptr, {"A"}, false, shared),
              Librarian::kNoDatabase);
    lease.reset();
    EXPECT_EQ(checks(database), "ok");
}

TEST_F(ListOperationsTest, AFailedListPathLeavesNoListBehind)
{
    auto database = mainDatabase("USB1");
    ASSERT_TRUE(database);
    List existing;
    ASSERT_EQ(database->getOrCreateListByPath(Crate, {"Keep"}, false, -1, existing), Success);
    notifications.clear();

    // The second hierarchy row of the new path fails: every list of the path goes again.
    ASSERT_TRUE(injectFailure(database, "ListHierarchy", 2));
    List list;
    EXPECT_EQ(database->getOrCreateListByPath(Crate, {"P", "Q", "R"}, false, -1, list),
              ConstraintViolated);
    ASSERT_TRUE(removeFailure(database));
    EXPECT_EQ(texts(database, "SELECT title FROM List ORDER BY id"),
              std::vector<std::string>{"Keep"});
    EXPECT_EQ(number(database, "SELECT COUNT(*) FROM ListParentList"), 1);
    EXPECT_EQ(number(database, "SELECT COUNT(*) FROM ListHierarchy"), 0);
    EXPECT_TRUE(notifications.linesOf("added").empty());
    EXPECT_EQ(checks(database), "ok");

    // Without the failure the same call makes the path, announcing each list after the commit.
    ASSERT_EQ(database->getOrCreateListByPath(Crate, {"P", "Q", "R"}, false, -1, list), Success);
    EXPECT_EQ(notifications.linesOf("added"),
              (std::vector<std::string>{"added P;", "added P;Q;", "added P;Q;R;"}));
}

TEST_F(ListOperationsTest, ListsMadeInsideATransactionAreAnnouncedAfterItsCommit)
{
    auto database = mainDatabase("USB1");
    ASSERT_TRUE(database);
    {
        auto transaction = database->beginTransaction();
        ASSERT_TRUE(transaction);
        List list;
        ASSERT_EQ(database->getOrCreateListByPath(Playlist, {"Late"}, false, -1, list), Success);
        EXPECT_TRUE(notifications.linesOf("added").empty());
        ASSERT_EQ(transaction->commit(), Success);
    }
    EXPECT_EQ(notifications.linesOf("added"), std::vector<std::string>{"added Late;"});
    {
        auto transaction = database->beginTransaction();
        List list;
        ASSERT_EQ(database->getOrCreateListByPath(Playlist, {"Dropped"}, false, -1, list), Success);
        // Rolled back: neither the list nor its announcement remain.
    }
    EXPECT_EQ(notifications.linesOf("added").size(), 1u);
    EXPECT_EQ(number(database, "SELECT COUNT(*) FROM List WHERE title = 'Dropped'"), 0);
}

TEST_F(ListOperationsTest, ListsAreLookedUpByTitleBelowTheirParentByteForByte)
{
    auto database = mainDatabase("USB1");
    ASSERT_TRUE(database);
    auto rock = list(database, Crate, {"Rock"}, true);
    auto child = list(database, Crate, {"Rock", "Live"});
    ASSERT_TRUE(rock && child);
    auto lease = database->getMetaDataConnection();
    const struct
    {
        bool root;
        long long parent;
        const char* title;
        int expected;
    } cases[] = {
        {true, -1, "Rock", Success},
        {true, -1, "rock", NoMoreRows},
        {true, -1, "Live", NoMoreRows}, // a child is no root
        {false, rock->id.getValue(), "Live", Success},
        {false, rock->id.getValue(), "live", NoMoreRows},
        {false, rock->id.getValue(), "Rock", NoMoreRows}, // a root is nobody's child
    };
    for (const auto& c : cases) {
        List found;
        const int rc = c.root
                           ? List::findRootByTitle(*lease, Crate, c.title, found)
                           : List::findChildByTitle(*lease, Crate, c.parent, Crate, c.title, found);
        EXPECT_EQ(rc, c.expected) << c.title;
        if (rc == Success) {
            EXPECT_EQ(found.getDatabase(), database);
            EXPECT_EQ(found.title.getValue(), c.title);
        }
    }
    auto bound = List::makeBound(rock->id.getValue(), database);
    EXPECT_EQ(bound->getDatabase(), database);
    EXPECT_EQ(bound->id.getValue(), rock->id.getValue());
    EXPECT_TRUE(bound->id.isChanged());

    // A tree node answers for the titles of its children; empty entries are skipped.
    ListStructureNode root(nullptr, nullptr);
    root.addChild(new ListStructureNode(rock, &root));
    root.addChild(nullptr);
    EXPECT_TRUE(root.hasChildWithTitle("Rock"));
    EXPECT_FALSE(root.hasChildWithTitle("rock"));
    EXPECT_FALSE(root.hasChildWithTitle(""));
    root.addChild(new ListStructureNode(nullptr, &root));
    EXPECT_TRUE(root.hasChildWithTitle(""));
}

TEST_F(ListOperationsTest, OnlyListsWithoutEntriesAndWithoutChildListsAreEmpty)
{
    auto database = mainDatabase("USB1");
    auto tracks = seed(database, 1, 3);
    ASSERT_EQ(tracks.size(), 1u);
    auto folder = list(database, Crate, {"Folder"}, true);
    auto full = list(database, Crate, {"Folder", "Full"});
    auto empty = list(database, Crate, {"Empty"});
    auto playlist = list(database, Playlist, {"Empty playlist"});
    ASSERT_TRUE(folder && full && empty && playlist);
    ASSERT_EQ(full->addTrack(tracks[0], -1, false, true), Success);
    ASSERT_EQ(database->removeEmptyLists(Crate), Success);
    EXPECT_EQ(texts(database, "SELECT path FROM List ORDER BY id"),
              (std::vector<std::string>{"Folder;", "Folder;Full;", "Empty playlist;"}));
    EXPECT_EQ(checks(database), "ok");
}

TEST_F(ListOperationsTest, ListIdsArePathsAcrossAttachedDatabasesSortedByTitle)
{
    auto one = mainDatabase("USB1");
    auto two = mainDatabase("USB2");
    ASSERT_TRUE(one && two);
    auto a = list(one, Crate, {"Sets", "b"});
    auto b = list(two, Crate, {"Sets", "B"});
    ASSERT_TRUE(a && b);
    auto lease = librarian().getMultipleDatabaseConnection();
    ASSERT_TRUE(lease);
    std::vector<long long> ids;
    ASSERT_EQ(List::findIdsByPath(*lease,
                                  {one->getMetaDataConnection(), two->getMetaDataConnection()},
                                  Crate, {"Sets"}, ids),
              Success);
    EXPECT_EQ(ids.size(), 2u); // "Sets" in both databases
    ids.clear();
    ASSERT_EQ(
        List::findIdsByPath(*lease, {two->getMetaDataConnection()}, Crate, {"Sets", "B"}, ids),
        Success);
    EXPECT_EQ(ids, std::vector<long long>{b->getUniversalId()});
    EXPECT_EQ(List::findIdsByPath(*lease, {}, Crate, {"Sets"}, ids), List::kNoAttachedDatabase);
    EXPECT_TRUE(fixture.log.contains("no database connection found to include"));
    EXPECT_EQ(List::findIdsByPath(*lease, {two->getMetaDataConnection()}, Crate, {"A;B"}, ids),
              ListPathInvalid);
}

TEST_F(ListOperationsTest, RowOperationsOfAListAnnounceWhatTheyChanged)
{
    auto database = mainDatabase("USB1");
    auto tracks = seed(database, 12, 5);
    ASSERT_EQ(tracks.size(), 12u);
    auto playlist = list(database, Playlist, {"Sets", "Warm"});
    auto crate = list(database, Crate, {"Deep", "Dub"});
    ASSERT_TRUE(playlist && crate);
    EXPECT_EQ(playlist->getHighestTrackNumber(), 0);
    ASSERT_EQ(playlist->addTracks(tracks, -1, true, true), Success);
    ASSERT_EQ(crate->addTracks({tracks[0], tracks[1]}, -1, false, true), Success);
    EXPECT_EQ(playlist->getHighestTrackNumber(), 12);
    notifications.clear();

    // An empty path is the title's root path; every update announces the row.
    auto warmUp = List::create();
    warmUp->title.setValue("Warm Up");
    warmUp->type.setValue(Playlist);
    warmUp->setDatabase(database);
    ASSERT_EQ(warmUp->insertIntoDatabase(), Success);
    EXPECT_EQ(warmUp->path.getValue(), "Warm Up;");
    warmUp->title.setValue("Warm Up 2");
    ASSERT_EQ(warmUp->update(), Success);
    EXPECT_EQ(notifications.linesOf("title"), std::vector<std::string>{"title Warm Up 2"});

    ASSERT_EQ(playlist->removeAllTracks(), Success);
    ASSERT_EQ(crate->removeAllTracks(), Success);
    EXPECT_EQ(number(database, "SELECT COUNT(*) FROM ListTrackList"), 0);
    EXPECT_EQ(playlist->trackCount.getValue(), 0);
    // A playlist is named by its universal id, a crate by its path names.
    EXPECT_EQ(notifications.linesOf("count"),
              (std::vector<std::string>{"count " + std::to_string(playlist->getUniversalId()),
                                        "count 4:Deep;Dub;"}));
    EXPECT_EQ(playlist->getHighestTrackNumber(), 0);

    // A removal by the universal id of another database's track changes nothing.
    auto other = mainDatabase("USB2");
    auto foreign = seed(other, 1, 9);
    ASSERT_EQ(playlist->addTracks({tracks[3], tracks[4]}, -1, true, true), Success);
    auto lease = database->getMetaDataConnection();
    ASSERT_EQ(ListTrackList::removeTrack(*lease, playlist->id.getValue(), Playlist,
                                         foreign[0]->getUniversalId()),
              Success);
    EXPECT_EQ(entries(*playlist).size(), 2u);
    lease.reset();

    // A row whose database is gone reports it and announces nothing.
    List orphan(*playlist);
    database.reset();
    playlist.reset();
    crate.reset();
    warmUp.reset();
    tracks.clear();
    fixture.librarian->removeDeviceForPath(drive("USB1"));
    notifications.clear();
    EXPECT_EQ(orphan.update(), List::kStorageDatabaseGone);
    EXPECT_TRUE(notifications.lines().empty());
}

TEST_F(ListOperationsTest, ASavedTrackOrderRenumbersTheEntries)
{
    auto database = mainDatabase("USB1");
    auto tracks = seed(database, 4, 11);
    auto playlist = list(database, Playlist, {"Order"});
    auto another = list(database, Playlist, {"Another"});
    ASSERT_TRUE(playlist && another);
    ASSERT_EQ(playlist->addTracks(tracks, -1, true, true), Success);
    auto collection = playlist->getTrackCollection(DatabaseInterruptor());
    ASSERT_TRUE(collection);
    ASSERT_EQ(collection->size(), 4u);
    ASSERT_EQ(collection->moveListEntries({{3, 3}}, 0), Success);
    EXPECT_EQ(playlist->saveTrackOrder(collection), Success);
    EXPECT_FALSE(collection->isInInitialOrder());
    const auto stored = texts(database, "SELECT trackId FROM ListTrackList ORDER BY trackNumber");
    EXPECT_EQ(stored, (std::vector<std::string>{std::to_string(tracks[3]->id.getValue()),
                                                std::to_string(tracks[0]->id.getValue()),
                                                std::to_string(tracks[1]->id.getValue()),
                                                std::to_string(tracks[2]->id.getValue())}));
    EXPECT_EQ(playlist->saveTrackOrder(nullptr), List::kNoTrackCollection);
    auto empty = another->getTrackCollection(DatabaseInterruptor());
    ASSERT_TRUE(empty);
    EXPECT_EQ(another->saveTrackOrder(empty), List::kNoTrackCollection);
    EXPECT_EQ(another->saveTrackOrder(collection), List::kNoTrackCollection);
    EXPECT_EQ(checks(database), "ok");
}

TEST_F(ListOperationsTest, ListPathsSplitAndJoinOrAreRefused)
{
    EXPECT_EQ(List::splitPath("Live;Sets;"), (std::vector<std::string>{"Live", "Sets"}));
    EXPECT_TRUE(List::splitPath("").empty());
    EXPECT_EQ(List::joinPath({"Live", "Sets"}), "Live;Sets;");
    EXPECT_EQ(List::joinPath({}), "");
    for (const char* bad : {"Live", "Live;Sets"}) {
        try {
            List::splitPath(bad);
            ADD_FAILURE() << bad;
        } catch (const librarian::exception& error) {
            EXPECT_EQ(error.code, ListPathInvalid);
            EXPECT_STREQ(error.what(), "List path is invalid");
        }
    }
    EXPECT_THROW(List::joinPath({"A", ""}), librarian::exception);
    EXPECT_THROW(List::joinPath({"A;B"}), librarian::exception);
}

// A move replaces the links from the old ancestors by links from the new parent and its
// ancestors, for the list and its whole subtree, and rewrites their paths; a list of another
// kind with the same ids keeps its rows, and a move below the list's own subtree is refused.
TEST_F(ListOperationsTest, MovedListsTakeTheirSubtreeAlong)
{
    auto database = mainDatabase("MOVE");
    ASSERT_TRUE(database);
    auto m = list(database, Crate, {"Old", "M"});
    auto d1 = list(database, Crate, {"Old", "M", "D1"});
    auto d2 = list(database, Crate, {"Old", "M", "D1", "D2"});
    auto p = list(database, Crate, {"Q", "P"});
    // A playlist tree beside it whose rows must stay as they are.
    list(database, Playlist, {"Old", "M", "D1"});
    const auto links = [&](int type) {
        return texts(database, "SELECT l.title || '>' || c.title FROM ListHierarchy AS h JOIN "
                               "List AS l ON l.id = h.listId AND l.type = h.listType JOIN List AS "
                               "c ON c.id = h.listIdChild AND c.type = h.listTypeChild WHERE "
                               "h.listType = " +
                                   std::to_string(type) + " ORDER BY 1");
    };
    const auto paths = [&](int type) {
        return texts(database,
                     "SELECT path FROM List WHERE type = " + std::to_string(type) + " ORDER BY 1");
    };
    const auto playlistLinks = links(Playlist);
    auto connection = database->getMetaDataConnection();

    // Below its own descendant: refused, nothing written.
    EXPECT_EQ(Database::moveList(*connection, m->id.getValue(), Crate, d2->id.getValue(), Crate),
              Database::kMoveBelowItself);
    EXPECT_EQ(paths(Crate), (std::vector<std::string>{"Old;", "Old;M;", "Old;M;D1;",
                                                      "Old;M;D1;D2;", "Q;", "Q;P;"}));

    ASSERT_EQ(Database::moveList(*connection, m->id.getValue(), Crate, p->id.getValue(), Crate),
              Success);
    EXPECT_EQ(links(Crate),
              (std::vector<std::string>{"D1>D2", "M>D1", "M>D2", "P>D1", "P>D2", "P>M", "Q>D1",
                                        "Q>D2", "Q>M", "Q>P"}));
    EXPECT_EQ(paths(Crate), (std::vector<std::string>{"Old;", "Q;", "Q;P;", "Q;P;M;",
                                                      "Q;P;M;D1;", "Q;P;M;D1;D2;"}));
    EXPECT_EQ(number(database, "SELECT listParentId FROM ListParentList WHERE listOriginId = " +
                                   std::to_string(m->id.getValue()) + " AND listOriginType = 4"),
              p->id.getValue());
    EXPECT_EQ(links(Playlist), playlistLinks);
    EXPECT_EQ(paths(Playlist), (std::vector<std::string>{"Old;", "Old;M;", "Old;M;D1;"}));

    // Under itself: a top-level list with its own links only once.
    ASSERT_EQ(Database::moveList(*connection, m->id.getValue(), Crate, m->id.getValue(), Crate),
              Success);
    EXPECT_EQ(links(Crate), (std::vector<std::string>{"D1>D2", "M>D1", "M>D2", "Q>P"}));
    EXPECT_EQ(paths(Crate),
              (std::vector<std::string>{"M;", "M;D1;", "M;D1;D2;", "Old;", "Q;", "Q;P;"}));
    EXPECT_EQ(checks(database), "ok");
}

TEST_F(ListOperationsTest, ShiftedOrderingsMoveTheirRangeAndAreAnnounced)
{
    auto database = mainDatabase("SHIFT");
    ASSERT_TRUE(database);
    for (const char* title : {"A", "B", "C", "D", "E", "F"}) {
        List made;
        ASSERT_EQ(database->createList(made, title, -1, Playlist, {}, false, -1), Success);
    }
    List crate;
    ASSERT_EQ(database->createList(crate, "X", -1, Crate, {}, false, -1), Success);
    auto connection = database->getMetaDataConnection();
    notifications.clear();
    ASSERT_EQ(Database::shiftListOrdering(*connection, Playlist, 1, 3, 5), Success);
    EXPECT_EQ(orderingsOf(database, Playlist), "A=1 B=2 C=4 D=5 E=6 F=6");
    EXPECT_EQ(notifications.linesOf("order ").size(), 3u);
    notifications.clear();
    ASSERT_EQ(Database::shiftListOrdering(*connection, Playlist, 10, 4, -1), Success);
    EXPECT_EQ(orderingsOf(database, Playlist), "A=1 B=2 C=14 D=15 E=16 F=16");
    EXPECT_EQ(notifications.linesOf("order ").size(), 4u);
    EXPECT_EQ(orderingsOf(database, Crate), "X=1");
}
