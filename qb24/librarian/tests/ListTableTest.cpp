// The list tables on a real library file: the List row operations, its insert triggers, the
// link tables with their cascades and duplicate refusal, the entry renumbering and the deletion
// of rows by key values.
#include "TableFixture.h"

#include "librarian/Database.h"
#include "librarian/EErrorCode.h"
#include "librarian/ListHierarchy.h"
#include "librarian/ListParentList.h"
#include "librarian/ListTrackList.h"

#include <gtest/gtest.h>

using namespace librarian;

namespace {

class ListTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        connection = tables.meta();
        lists = tabletest::seedLists(6, 31);
        for (auto& list : lists)
            ASSERT_EQ(list->insert(*connection), Success);
    }

    void addEntries(const List& list, int count)
    {
        for (int number = 1; number <= count; ++number) {
            ListTrackList entry;
            entry.listId.setValue(list.id.getValue());
            entry.listType.setValue(list.type.getValue());
            entry.trackId.setValue(1 + (number % 2));
            entry.trackNumber.setValue(number);
            ASSERT_EQ(entry.insert(*connection), Success);
        }
    }
    std::vector<std::string> numbersOf(const List& list)
    {
        return tables.column("SELECT trackNumber FROM ListTrackList WHERE listId = " +
                             std::to_string(list.id.getValue()) + " ORDER BY trackNumber");
    }

    tabletest::TableFixture tables;
    std::shared_ptr<DatabaseConnectionInterface> connection;
    std::vector<std::shared_ptr<List>> lists;
};

} // namespace

TEST_F(ListTableTest, InsertTriggersFillOrderingAndTrackCount)
{
    // The seeded lists had no ordering: 1, 2, 3 ...
    EXPECT_EQ(tables.column("SELECT ordering FROM List ORDER BY id"),
              (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
    ASSERT_EQ(connection->execute("UPDATE List SET ordering = 7 WHERE id = 2", {}), Success);
    auto next = List::create();
    next->type.setValue(Crate);
    next->title.setValue("next");
    ASSERT_EQ(next->insert(*connection), Success);
    auto fixed = List::create();
    fixed->type.setValue(Crate);
    fixed->title.setValue("fixed");
    fixed->ordering.setValue(3);
    ASSERT_EQ(fixed->insert(*connection), Success);
    EXPECT_EQ(tables.column("SELECT ordering FROM List WHERE id >= 7 ORDER BY id"),
              (std::vector<std::string>{"8", "3"}));
    ASSERT_EQ(connection->execute(
                  "INSERT INTO List (id, type, title, path) VALUES (50, 1, 't', 't;')", {}),
              Success);
    EXPECT_EQ(tables.column("SELECT trackCount FROM List WHERE id = 50"),
              std::vector<std::string>{"0"});
    // Creating the triggers again changes nothing.
    EXPECT_EQ(List::createOrderingTrigger(*connection), Success);
    EXPECT_EQ(List::createTrackCountTrigger(*connection), Success);
}

TEST_F(ListTableTest, RemovingAListTakesItsLinksWithIt)
{
    ASSERT_EQ(tables.insertAll(tabletest::seedTracks(2, 32)), Success);
    const List& doomed = *lists[0];
    const List& other = *lists[1];
    addEntries(doomed, 3);
    addEntries(other, 2);
    ListParentList parent;
    parent.listOriginId.setValue(other.id.getValue());
    parent.listOriginType.setValue(other.type.getValue());
    parent.listParentId.setValue(doomed.id.getValue());
    parent.listParentType.setValue(doomed.type.getValue());
    ASSERT_EQ(parent.insert(*connection), Success);
    ListHierarchy hierarchy;
    hierarchy.listId.setValue(doomed.id.getValue());
    hierarchy.listType.setValue(doomed.type.getValue());
    hierarchy.listIdChild.setValue(other.id.getValue());
    hierarchy.listTypeChild.setValue(other.type.getValue());
    ASSERT_EQ(hierarchy.insert(*connection), Success);
    ASSERT_EQ(hierarchy.insert(*connection), Success) << "an existing link is no failure";
    EXPECT_EQ(tables.shellNumber("SELECT COUNT(*) FROM ListHierarchy"), 1);

    EXPECT_EQ(lists[0]->countTrackEntries(), 3);
    EXPECT_EQ(lists[0]->remove(), Success);
    EXPECT_EQ(tables.shellNumber("SELECT COUNT(*) FROM List WHERE id = " +
                                 std::to_string(doomed.id.getValue())),
              0);
    EXPECT_EQ(tables.shellNumber("SELECT COUNT(*) FROM ListTrackList"), 2);
    EXPECT_EQ(tables.shellNumber("SELECT COUNT(*) FROM ListParentList"), 0);
    EXPECT_EQ(tables.shellNumber("SELECT COUNT(*) FROM ListHierarchy"), 0);
    EXPECT_EQ(lists[0]->countTrackEntries(), 0);
    EXPECT_EQ(tables.integrity(), "ok");
}

TEST_F(ListTableTest, OperationsWithoutTheirDatabaseOrLibrarian)
{
    ASSERT_EQ(tables.insertAll(tabletest::seedTracks(2, 33)), Success);
    addEntries(*lists[2], 2);
    EXPECT_EQ(lists[2]->countTrackEntries(), 2);
    lists[2]->setLibrarian(nullptr, lists[2]->getDatabaseType());
    EXPECT_EQ(lists[2]->countTrackEntries(), 0) << "no notifying librarian";

    auto unbound = List::create();
    unbound->copyValuesFrom(*lists[3]);
    EXPECT_EQ(unbound->remove(), List::kStorageDatabaseGone);
    EXPECT_EQ(unbound->update(), List::kStorageDatabaseGone);
    EXPECT_EQ(unbound->insertIntoDatabase(), List::kStorageDatabaseGone);
    EXPECT_EQ(unbound->getUniversalId(), -1);
    EXPECT_EQ(tables.shellNumber("SELECT COUNT(*) FROM List"), 6) << "nothing was removed";
}

TEST_F(ListTableTest, UpdateWritesTheRowBackByItsKey)
{
    List& list = *lists[4];
    list.title.setValue("Renamed");
    list.path.setValue("Folder;Renamed;");
    list.isExplicitlyExported.setValue(true);
    ASSERT_EQ(list.update(), Success);
    EXPECT_FALSE(list.hasModifiedValues());
    auto connection2 = tables.meta();
    auto copy = List::create();
    copy->id.setValue(list.id.getValue());
    copy->type.setValue(list.type.getValue());
    ASSERT_EQ(copy->loadByPrimaryKey(*connection2), Success);
    EXPECT_EQ(copy->title.getValue(), "Renamed");
    EXPECT_EQ(copy->path.getValue(), "Folder;Renamed;");
    EXPECT_TRUE(copy->isExplicitlyExported.getValue());
    EXPECT_EQ(tables.integrity(), "ok");
}

TEST_F(ListTableTest, ShiftingTrackNumbers)
{
    ASSERT_EQ(tables.insertAll(tabletest::seedTracks(2, 34)), Success);
    const List& list = *lists[0];
    addEntries(list, 5);
    addEntries(*lists[1], 5);
    const struct
    {
        int first;
        int amount;
        std::vector<std::string> numbers;
    } steps[] = {
        {3, 1, {"1", "2", "4", "5", "6"}},
        {4, -1, {"1", "2", "3", "4", "5"}},
        {9, 3, {"1", "2", "3", "4", "5"}},
        {1, 10, {"11", "12", "13", "14", "15"}},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(ListTrackList::shiftTrackNumbers(*connection, list.id.getValue(),
                                                   list.type.getValue(), step.first, step.amount),
                  Success);
        EXPECT_EQ(numbersOf(list), step.numbers) << step.first << " " << step.amount;
    }
    EXPECT_EQ(numbersOf(*lists[1]), (std::vector<std::string>{"1", "2", "3", "4", "5"}))
        << "other lists untouched";
}

TEST_F(ListTableTest, DeletingRowsByKeyValues)
{
    const List prototype;
    EXPECT_EQ(MappingClassBase::deleteRows(*connection, {&prototype.id, &prototype.type}, {}),
              Success);
    EXPECT_EQ(MappingClassBase::deleteRows(*connection, {}, {{ValueVariant(1LL)}}), Success);
    EXPECT_EQ(
        MappingClassBase::deleteRows(*connection, {&prototype.id, &prototype.type},
                                     {{lists[1]->id.getVariant(), lists[1]->type.getVariant()},
                                      {lists[3]->id.getVariant(), lists[3]->type.getVariant()},
                                      {ValueVariant(77LL), ValueVariant(1)}}),
        Success);
    EXPECT_EQ(tables.column("SELECT id FROM List ORDER BY id"),
              (std::vector<std::string>{"1", "3", "5", "6"}));
    EXPECT_EQ(MappingClassBase::deleteRows(*connection, {&prototype.id, &prototype.type},
                                           {{ValueVariant(1LL)}}),
              BindFailed)
        << "a row without a value for every key column";
    EXPECT_EQ(tables.shellNumber("SELECT COUNT(*) FROM List"), 4);
}

TEST_F(ListTableTest, ListsAreFoundByTheirUniversalIds)
{
    const List& list = *lists[5];
    const long long universalId = list.getUniversalId();
    ASSERT_NE(universalId, -1);
    EXPECT_EQ(list.getUniversalId(), universalId);
    EXPECT_TRUE(tables.database->holdsListUniversalId(universalId));
    EXPECT_EQ(tables.database->getListKeyOfUniversalId(universalId),
              ListKey(list.id.getValue(), list.type.getValue()));
    auto found = tables.database->getListByUniversalId(universalId);
    ASSERT_TRUE(found);
    EXPECT_NE(found.get(), &list) << "lists are not cached";
    EXPECT_EQ(found->title.getValue(), list.title.getValue());
    EXPECT_EQ(found->getDatabase(), tables.database);
    EXPECT_FALSE(found->hasModifiedValues());

    EXPECT_FALSE(tables.database->holdsListUniversalId(universalId + 1000));
    EXPECT_THROW(tables.database->getListKeyOfUniversalId(universalId + 1000), std::out_of_range);
    EXPECT_FALSE(tables.database->getListByUniversalId(universalId + 1000));
}

TEST_F(ListTableTest, ConnectionsOfOneDatabaseAreRecognised)
{
    auto second = tables.meta();
    auto otherDatabase = tables.fixture.makeDatabase("other/Korvel Library");
    auto foreign = otherDatabase->getMetaDataConnection();
    ASSERT_TRUE(second && foreign);
    EXPECT_NE(second.get(), connection.get());
    EXPECT_TRUE(connectionsShareDatabase(*connection, *second));
    EXPECT_FALSE(connectionsShareDatabase(*connection, *foreign));
}

// The stored track count follows the entries: added, removed, and replaced by INSERT OR
// REPLACE (the replaced row counts as removed from its own list), also when a list goes.
TEST_F(ListTableTest, TrackCountsFollowTheEntriesAlsoOnReplace)
{
    const auto counts = [&] {
        return tables.column("SELECT trackCount || '/' || (SELECT COUNT(*) FROM ListTrackList "
                             "WHERE listId = List.id AND listType = List.type) FROM List ORDER "
                             "BY id LIMIT 3");
    };
    ASSERT_EQ(tables.insertAll(tabletest::seedTracks(2, 35)), Success);
    addEntries(*lists[0], 3);
    addEntries(*lists[1], 2);
    EXPECT_EQ(counts(), (std::vector<std::string>{"3/3", "2/2", "0/0"}));
    const std::string first =
        tables.column("SELECT MIN(id) FROM ListTrackList WHERE listId = " +
                      std::to_string(lists[0]->id.getValue()))
            .front();
    // The entry moves to the third list in one replacing insert, then a list's own entry is
    // replaced in place.
    ASSERT_EQ(connection->execute("INSERT OR REPLACE INTO ListTrackList (id, listId, listType, "
                                  "trackId, trackNumber) VALUES (?, ?, ?, 1, 1)",
                                  {std::stoll(first), lists[2]->id.getValue(),
                                   lists[2]->type.getValue()}),
              Success);
    ASSERT_EQ(connection->execute("INSERT OR REPLACE INTO ListTrackList (id, listId, listType, "
                                  "trackId, trackNumber) VALUES (?, ?, ?, 2, 1)",
                                  {std::stoll(first), lists[2]->id.getValue(),
                                   lists[2]->type.getValue()}),
              Success);
    EXPECT_EQ(counts(), (std::vector<std::string>{"2/2", "2/2", "1/1"}));
    ASSERT_EQ(connection->execute("DELETE FROM ListTrackList WHERE listId = ?",
                                  {lists[1]->id.getValue()}),
              Success);
    EXPECT_EQ(counts(), (std::vector<std::string>{"2/2", "0/0", "1/1"}));
    EXPECT_EQ(List::createEntryCountTriggers(*connection), Success) << "a second run keeps them";
}
