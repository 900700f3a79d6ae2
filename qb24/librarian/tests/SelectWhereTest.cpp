// The generic row selections on a real library file: the statement texts built from the row
// classes, their cache keys, binding of plain and category conditions, the example-values
// selection, the copied-track selection by case and the joined read of a list's entries.
#include "DriveFixture.h"

#include "librarian/CopiedTrack.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/EListType.h"
#include "librarian/List.h"
#include "librarian/ListTrackList.h"
#include "librarian/MetaData.h"
#include "librarian/StatementInterface.h"
#include "librarian/StatementSqlite.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace librarian;

namespace {

class SelectWhereTest : public ::testing::Test
{
protected:
    SelectWhereTest()
    {
        database = drives.mainDatabase("USB1");
        lease = database->getMetaDataConnection();
    }
    template <class T>
    std::string sqlOf(const std::vector<ColumnCondition>& conditions, EConjunction conjunction,
                      const std::vector<ColumnOrder>& order = {})
    {
        std::shared_ptr<StatementInterface> statement;
        EXPECT_EQ(
            Database::prepareSelectWhere<T>(*lease, conditions, conjunction, order, statement),
            Success);
        return statement ? statement->getSql() : std::string();
    }

    drivetest::DriveFixture drives;
    std::shared_ptr<Database> database;
    std::shared_ptr<DatabaseConnectionInterface> lease;
};

} // namespace

TEST_F(SelectWhereTest, StatementTextsFollowTheRowClasses)
{
    const MetaData m;
    const Track t;
    EXPECT_EQ(sqlOf<MetaData>({}, And), "SELECT t.id, t.type, t.text FROM MetaData as t ");
    EXPECT_TRUE(lease->getCachedStatement("MetaData0", Database::kSelectWhereKind));
    EXPECT_EQ(sqlOf<MetaData>({{&m.type, Equal, 1}}, And),
              "SELECT t.id, t.type, t.text FROM MetaData as t  WHERE type = ?");
    EXPECT_EQ(sqlOf<MetaData>({{&m.id, Equal, 1LL}, {&m.type, GreaterOrEqual, 2LL}}, And),
              "SELECT t.id, t.type, t.text FROM MetaData as t  WHERE id = ? AND type >= ?");
    EXPECT_EQ(sqlOf<MetaData>({{&m.id, Equal, 1LL}, {&m.type, GreaterOrEqual, 2LL}}, Or),
              "SELECT t.id, t.type, t.text FROM MetaData as t  WHERE id = ? OR type >= ?");
    const std::string trackSql = sqlOf<Track>({{&t.title, Like, std::string("%Blue%")}}, And);
    const std::string tail = " FROM Track as t INNER JOIN MetaData as j1 on t.id = j1.id  "
                             "WHERE j1.type = ? AND j1.text LIKE ?";
    ASSERT_GE(trackSql.size(), tail.size());
    EXPECT_EQ(trackSql.substr(trackSql.size() - tail.size()), tail);
    EXPECT_EQ(trackSql.find("t.title"), std::string::npos) << "category values are not selected";
    const List l;
    EXPECT_EQ(sqlOf<List>({{&l.type, Equal, 1}}, And, {{&l.ordering, false}}),
              "SELECT t.id, t.type, t.title, t.path, t.isFolder, t.trackCount, t.ordering, "
              "t.isExplicitlyExported FROM List as t  WHERE type = ? ORDER BY ordering ASC");
}

TEST_F(SelectWhereTest, OrderingsAndBrokenConditionsDoNotShareStatements)
{
    const List l;
    const std::string ascending = sqlOf<List>({{&l.type, Equal, 1}}, And, {{&l.ordering, false}});
    const std::string descending = sqlOf<List>({{&l.type, Equal, 1}}, And, {{&l.ordering, true}});
    const std::string unordered = sqlOf<List>({{&l.type, Equal, 1}}, And);
    EXPECT_NE(ascending, descending);
    EXPECT_EQ(descending.substr(descending.size() - 5), " DESC");
    EXPECT_EQ(unordered.find("ORDER BY"), std::string::npos);

    // A comparison outside the table leaves the operator out; the prepare fails and nothing is
    // cached, so a later call tries again.
    std::shared_ptr<StatementInterface> statement;
    const std::vector<ColumnCondition> broken = {{&l.type, static_cast<EComparison>(9), 1}};
    EXPECT_NE(Database::prepareSelectWhere<List>(*lease, broken, And, {}, statement), Success);
    EXPECT_FALSE(lease->getCachedStatement("ListListtype90", Database::kSelectWhereKind));
    EXPECT_NE(Database::prepareSelectWhere<List>(*lease, broken, And, {}, statement), Success);
}

TEST_F(SelectWhereTest, ConditionsSelectRowsWithPlainAndCategoryValues)
{
    auto tracks = drives.seed(database, 20, 31);
    ASSERT_EQ(tracks.size(), 20u);
    const Track prototype;
    std::vector<std::shared_ptr<Track>> rows;
    ASSERT_EQ(Database::selectWhere<Track>(*lease, {{&prototype.bpm, GreaterOrEqual, 120}}, And,
                                           {{&prototype.bpm, false}, {&prototype.id, false}}, rows),
              Success);
    std::vector<long long> expected;
    for (const auto& t : tracks) {
        if (t->bpm.getValue() >= 120)
            expected.push_back(t->id.getValue());
    }
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_LE(rows[i - 1]->bpm.getValue(), rows[i]->bpm.getValue());

    // A category condition binds its category and its operand: the genre "House" (MetaData 4).
    rows.clear();
    ASSERT_EQ(Database::selectWhere<Track>(*lease,
                                           {{&prototype.genre, Equal, std::string("House")}}, And,
                                           {{&prototype.id, false}}, rows),
              Success);
    std::vector<long long> house;
    for (const auto& t : tracks) {
        if (t->genre.getValue() == "House")
            house.push_back(t->id.getValue());
    }
    std::vector<long long> got;
    for (const auto& r : rows)
        got.push_back(r->id.getValue());
    EXPECT_EQ(got, house);
    // The same shape with another operand reuses the cached statement.
    std::shared_ptr<StatementInterface> before;
    ASSERT_EQ(Database::prepareSelectWhere<Track>(*lease,
                                                  {{&prototype.genre, Equal, std::string("x")}},
                                                  And, {{&prototype.id, false}}, before),
              Success);
    rows.clear();
    ASSERT_EQ(Database::selectWhere<Track>(*lease,
                                           {{&prototype.genre, Equal, std::string("Techno")}}, And,
                                           {{&prototype.id, false}}, rows),
              Success);
    std::shared_ptr<StatementInterface> after;
    Database::prepareSelectWhere<Track>(*lease, {{&prototype.genre, Equal, std::string("y")}}, And,
                                        {{&prototype.id, false}}, after);
    EXPECT_EQ(before, after);
    EXPECT_EQ(rows.size() + house.size(), tracks.size());

    // Nothing matches: 0, and the rows already in the vector stay.
    const std::size_t kept = rows.size();
    ASSERT_EQ(
        Database::selectWhere<Track>(*lease, {{&prototype.bpm, Greater, 100000}}, And, {}, rows),
        Success);
    EXPECT_EQ(rows.size(), kept);
}

TEST_F(SelectWhereTest, ExampleValuesCompareTextWithoutCaseAndLoadCategories)
{
    auto tracks = drives.seed(database, 6, 32);
    Track example;
    example.filename.setValue(tracks[3]->filename.getValue());
    for (char& c : *example.filename.valuePointer())
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::vector<std::shared_ptr<Track>> rows;
    ASSERT_EQ(Database::selectWhere<Track>({&example.filename}, *lease, rows), Success);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->id.getValue(), tracks[3]->id.getValue());
    EXPECT_EQ(rows[0]->title.getValue(), tracks[3]->title.getValue()) << "categories are loaded";
    EXPECT_FALSE(rows[0]->hasModifiedValues());
    rows.clear();
    EXPECT_EQ(Database::selectWhere<Track>(std::vector<ValueBase*>{}, *lease, rows), Success);
    EXPECT_TRUE(rows.empty());
}

TEST_F(SelectWhereTest, CopiedTracksAreSelectedWithOrWithoutCase)
{
    auto tracks = drives.seed(database, 2, 33);
    CopiedTrack copy;
    copy.trackId.setValue(tracks[1]->id.getValue());
    copy.uuidOfSourceDatabase.setValue("AbC-Source");
    copy.idOfTrackInSourceDatabase.setValue(17);
    ASSERT_EQ(copy.insert(*lease), Success);

    CopiedTrack wanted;
    wanted.uuidOfSourceDatabase.setValue("abc-source");
    std::vector<std::shared_ptr<CopiedTrack>> rows;
    ASSERT_EQ(CopiedTrack::selectWhere({&wanted.uuidOfSourceDatabase}, true, *lease, rows),
              Success);
    EXPECT_TRUE(rows.empty());
    ASSERT_EQ(CopiedTrack::selectWhere({&wanted.uuidOfSourceDatabase}, false, *lease, rows),
              Success);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->idOfTrackInSourceDatabase.getValue(), 17);
    EXPECT_EQ(rows[0]->trackId.getValue(), tracks[1]->id.getValue());
    rows.clear();
    EXPECT_EQ(CopiedTrack::selectWhere({}, false, *lease, rows), Success);
    EXPECT_TRUE(rows.empty());
}

TEST_F(SelectWhereTest, ListEntriesComeInTrackNumberOrderWithUniversalIds)
{
    auto usb2 = drives.mainDatabase("USB2");
    auto tracks = drives.seed(database, 4, 34);
    auto foreign = drives.seed(usb2, 1, 35);
    std::vector<std::string> path = {"Set"};
    auto list = List::create();
    ASSERT_EQ(drives.librarian().createList(Playlist, database, path, false, list, false), Success);
    const std::string ownUuid = database->getUuid();
    const std::string otherUuid = usb2->getUuid();
    ASSERT_FALSE(ownUuid.empty());
    ASSERT_NE(ownUuid, otherUuid);
    const struct
    {
        long long trackId;
        std::string uuid;
        int number;
    } entries[] = {{tracks[2]->id.getValue(), ownUuid, 3},
                   {tracks[0]->id.getValue(), ownUuid, 1},
                   {foreign[0]->id.getValue(), otherUuid, 2},
                   {tracks[3]->id.getValue(), "unknown-uuid", 4}};
    for (const auto& e : entries) {
        ListTrackList entry;
        entry.listId.setValue(list->id.getValue());
        entry.listType.setValue(Playlist);
        entry.trackId.setValue(e.trackId);
        entry.trackIdInOriginDatabase.setValue(e.trackId);
        entry.databaseUuid.setValue(e.uuid);
        entry.trackNumber.setValue(e.number);
        ASSERT_EQ(entry.insert(*lease), Success);
    }
    std::vector<std::shared_ptr<ListTrackList>> read;
    ASSERT_EQ(Database::selectJoined<ListTrackList>(*lease, list->id.getValue(), Playlist, read),
              Success);
    ASSERT_EQ(read.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(read[static_cast<std::size_t>(i)]->trackNumber.getValue(), i + 1);
    EXPECT_EQ(read[0]->trackUniversalId, tracks[0]->getUniversalId());
    EXPECT_EQ(read[1]->trackUniversalId, foreign[0]->getUniversalId());
    EXPECT_EQ(read[2]->trackUniversalId, tracks[2]->getUniversalId());
    EXPECT_EQ(read[3]->trackUniversalId, -1);

    read.clear();
    ASSERT_EQ(Database::selectJoined<ListTrackList>(*lease, list->id.getValue(), HistoryList, read),
              Success);
    EXPECT_TRUE(read.empty());
}

TEST(ConditionBinderTest, CategoryNumbersPrecedeTheirOperands)
{
    drivetest::DriveFixture drives;
    auto database = drives.mainDatabase("USB1");
    auto lease = database->getMetaDataConnection();
    std::shared_ptr<StatementInterface> statement;
    ASSERT_EQ(lease->createStatement("SELECT ?, ?, ?", statement), Success);
    const Track t;
    std::unique_lock<StatementInterface> lock(*statement);
    ASSERT_EQ(StatementSqlite::executeWithValues(*statement,
                                                 {{&t.rating, Equal, 60}, {&t.bpm, Less, 128}}),
              Success);
    ASSERT_EQ(statement->executeForNextResult(), Success);
    int category = 0;
    int rating = 0;
    int bpm = 0;
    EXPECT_EQ(statement->getInt(0, category), Success);
    EXPECT_EQ(statement->getInt(1, rating), Success);
    EXPECT_EQ(statement->getInt(2, bpm), Success);
    EXPECT_EQ(category, 5);
    EXPECT_EQ(rating, 60);
    EXPECT_EQ(bpm, 128);
    EXPECT_EQ(StatementSqlite::executeWithValues(*statement, {}), Success);
}
