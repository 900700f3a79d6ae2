// The single-row insert of the row classes on a real library file: key generation from the
// column's maximum, the retry when another writer took the key, the statement cache, the
// category values written after the row, and the insert-or-update of Information.
#include "TableFixture.h"

#include "librarian/Database.h"
#include "librarian/EErrorCode.h"
#include "librarian/Information.h"
#include "librarian/ListTrackList.h"
#include "librarian/MetaData.h"
#include "librarian/StatementInterface.h"

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

using namespace librarian;

namespace {

class RowInsertTest : public ::testing::Test
{
protected:
    std::shared_ptr<List> newList(int type, const std::string& title)
    {
        auto list = List::create();
        list->type.setValue(type);
        list->title.setValue(title);
        return list;
    }

    tabletest::TableFixture tables;
};

} // namespace

TEST_F(RowInsertTest, GeneratedKeysFollowTheHighestStoredKey)
{
    auto connection = tables.meta();
    const struct
    {
        int type;
        long long explicitId; // 0: generated
        long long expectedId;
    } cases[] = {{Playlist, 0, 1},    {Crate, 0, 2},    {Crate, 7, 7},
                 {HistoryList, 0, 8}, {Playlist, 3, 3}, {PrepareList, 0, 9}};
    for (const auto& c : cases) {
        auto list = newList(c.type, "List " + std::to_string(c.expectedId));
        if (c.explicitId)
            list->id.setValue(c.explicitId);
        ASSERT_EQ(list->insert(*connection), Success) << c.expectedId;
        EXPECT_EQ(list->id.getValue(), c.expectedId);
        EXPECT_FALSE(list->id.isNull());
        EXPECT_FALSE(list->id.isGenerated());
        EXPECT_FALSE(list->hasModifiedValues());
        EXPECT_EQ(list->getDatabase(), tables.database)
            << "the insert binds the row to its database";
        EXPECT_EQ(list->path.getValue(), list->title.getValue() + ";");
    }
    // The composite key allows one id under two types.
    auto sameId = newList(HistoryList, "same id");
    sameId->id.setValue(1);
    EXPECT_EQ(sameId->insert(*connection), Success);
    EXPECT_EQ(tables.shellNumber("SELECT COUNT(*) FROM List WHERE id = 1"), 2);
    EXPECT_EQ(tables.integrity(), "ok");
}

TEST_F(RowInsertTest, RowsWithBothKeysMissingGetOneOfEach)
{
    auto connection = tables.meta();
    for (long long expected = 1; expected <= 2; ++expected) {
        auto list = List::create();
        list->title.setValue("no keys");
        ASSERT_EQ(list->insert(*connection), Success);
        EXPECT_EQ(list->id.getValue(), expected);
        EXPECT_EQ(list->type.getValue(), static_cast<int>(expected))
            << "each key column reads its own maximum";
    }
}

TEST_F(RowInsertTest, RefusedRowsWriteNothing)
{
    auto connection = tables.meta();
    auto list = newList(Playlist, "first");
    ASSERT_EQ(list->insert(*connection), Success);

    // A key given by the caller that exists: the constraint status, no second try.
    auto duplicate = newList(Playlist, "duplicate");
    duplicate->id.setValue(list->id.getValue());
    EXPECT_EQ(duplicate->insert(*connection), ConstraintViolated);
    EXPECT_TRUE(duplicate->title.isChanged());

    // A NULL key that is not to be generated.
    auto unkeyed = newList(Playlist, "unkeyed");
    unkeyed->id.setFromVariant(ValueVariant(std::string("not a number")));
    ASSERT_TRUE(unkeyed->id.isNull());
    ASSERT_FALSE(unkeyed->id.isGenerated());
    EXPECT_EQ(unkeyed->insert(*connection), MappingClassBase::kKeyNotGenerated);

    // A link to a list that does not exist.
    ListTrackList entry;
    entry.listId.setValue(99);
    entry.listType.setValue(Playlist);
    entry.trackNumber.setValue(1);
    EXPECT_EQ(entry.insert(*connection), ConstraintViolated);

    EXPECT_EQ(tables.shellNumber("SELECT COUNT(*) FROM List"), 1);
    EXPECT_EQ(tables.shellNumber("SELECT COUNT(*) FROM ListTrackList"), 0);
}

TEST_F(RowInsertTest, GivenAndGeneratedKeysShareOneStatementTextUnderTwoCacheKeys)
{
    auto connection = tables.meta();
    auto generated = newList(Playlist, "generated");
    auto given = newList(Playlist, "given");
    given->id.setValue(40);
    ASSERT_EQ(generated->insert(*connection), Success);
    ASSERT_EQ(given->insert(*connection), Success);
    const std::string columns = "typetitlepathisFoldertrackCountorderingisExplicitlyExported";
    auto withoutId = connection->getCachedStatement("List" + columns, MappingClassBase::kInsertId);
    auto withId = connection->getCachedStatement("Listid" + columns, MappingClassBase::kInsertId);
    ASSERT_TRUE(withoutId && withId);
    EXPECT_NE(withoutId, withId);
    EXPECT_EQ(withoutId->getSql(), withId->getSql());
    EXPECT_EQ(withoutId->getSql(),
              "INSERT INTO List ( id, type, title, path, isFolder, trackCount, ordering, "
              "isExplicitlyExported ) VALUES  ( ?, ?, ?, ?, ?, ?, ?, ? )");
    auto maximum = connection->getCachedStatement("List", MappingClassBase::kSelectMaxId);
    ASSERT_TRUE(maximum);
    EXPECT_EQ(maximum->getSql(), "SELECT MAX(\"id\") FROM \"List\"");
}

TEST_F(RowInsertTest, ConcurrentWritersEndWithDistinctKeys)
{
    constexpr int kThreads = 3;
    constexpr int kPerThread = 25;
    std::promise<void> start;
    std::shared_future<void> go = start.get_future().share();
    std::vector<std::future<std::vector<long long>>> results;
    for (int t = 0; t < kThreads; ++t) {
        results.push_back(std::async(std::launch::async, [this, go, t] {
            std::vector<long long> ids;
            auto connection = tables.database->getMetaDataConnection();
            go.wait();
            for (int i = 0; i < kPerThread; ++i) {
                auto list =
                    newList(Playlist, "writer " + std::to_string(t) + " " + std::to_string(i));
                if (list->insert(*connection) != Success)
                    return std::vector<long long>();
                ids.push_back(list->id.getValue());
            }
            return ids;
        }));
    }
    start.set_value();
    std::set<long long> all;
    for (auto& result : results) {
        const std::vector<long long> ids = result.get();
        EXPECT_EQ(ids.size(), static_cast<std::size_t>(kPerThread));
        all.insert(ids.begin(), ids.end());
    }
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kPerThread));
    EXPECT_EQ(tables.shellNumber("SELECT COUNT(*) FROM List"), kThreads * kPerThread);
    EXPECT_EQ(tables.integrity(), "ok");
}

TEST_F(RowInsertTest, CategoryValuesFollowTheRowAndAFailureThereKeepsTheRow)
{
    auto connection = tables.meta();
    auto tracks = tabletest::seedTracks(2, 3);
    ASSERT_EQ(tracks[0]->insert(*connection), Success);
    EXPECT_EQ(tables.column("SELECT text FROM MetaData WHERE id = 1 AND type = 1"),
              std::vector<std::string>{tracks[0]->title.getValue()});

    // Without the MetaDataInteger table the row is written, its key kept, its marks left set.
    ASSERT_EQ(connection->execute("DROP TABLE MetaDataInteger", {}), Success);
    EXPECT_NE(tracks[1]->insert(*connection), Success);
    EXPECT_EQ(tracks[1]->id.getValue(), 2);
    EXPECT_TRUE(tracks[1]->hasModifiedValues());
    EXPECT_EQ(tables.shellNumber("SELECT COUNT(*) FROM Track"), 2);
    EXPECT_EQ(tables.shellNumber("SELECT COUNT(*) FROM MetaData WHERE id = 2 AND type = 1"), 1);
}

TEST_F(RowInsertTest, InformationInsertFallsBackToUpdate)
{
    auto connection = tables.meta();
    Information existing;
    ASSERT_EQ(existing.load(*connection, 1), Success);
    EXPECT_EQ(existing.schemaVersionMinor.getValue(), 15);

    Information replacement;
    replacement.id.setValue(1);
    replacement.uuid.setValue("replaced");
    replacement.currentPlayedIndiciator.setValue(4);
    EXPECT_EQ(replacement.insert(*connection), Success);
    EXPECT_FALSE(replacement.hasModifiedValues());
    EXPECT_EQ(tables.column("SELECT uuid FROM Information"), std::vector<std::string>{"replaced"});

    Information second;
    second.uuid.setValue("second");
    EXPECT_EQ(second.insert(*connection), Success);
    EXPECT_EQ(second.id.getValue(), 2);
    EXPECT_EQ(tables.column("SELECT id FROM Information ORDER BY id"),
              (std::vector<std::string>{"1", "2"}));

    ASSERT_EQ(connection->execute("DELETE FROM Information", {}), Success);
    Information orphan;
    orphan.id.setValue(1);
    orphan.uuid.setValue("nowhere");
    EXPECT_EQ(orphan.update(*connection), Success) << "an update that matches no row is no failure";
    EXPECT_EQ(tables.shellNumber("SELECT COUNT(*) FROM Information"), 0);
}

TEST_F(RowInsertTest, SideRowsNeedTheirTrack)
{
    auto connection = tables.meta();
    ASSERT_EQ(tables.insertAll(tabletest::seedTracks(1, 5)), Success);
    MetaData orphan;
    orphan.id.setValue(42);
    orphan.type.setValue(1);
    orphan.text.setValue("no track");
    EXPECT_EQ(orphan.insert(*connection), ConstraintViolated);

    MetaData generatedType;
    generatedType.id.setValue(1);
    generatedType.text.setValue("next category");
    ASSERT_EQ(generatedType.insert(*connection), Success);
    EXPECT_EQ(generatedType.type.getValue(), 18) << "one above the highest category stored";

    MetaData again;
    again.id.setValue(1);
    again.type.setValue(18);
    EXPECT_EQ(again.insert(*connection), ConstraintViolated) << "(id, type) is the key";
}
