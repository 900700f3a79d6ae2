// The row classes of older schemas on a real library file: the tables they create, the row
// insert with generated keys and link rows written once, and the list class of 1.9.1 with the
// entry operations it shares with the current list.
#include "TableFixture.h"

#include "librarian/CopiedTrack1_3_0.h"
#include "librarian/CopiedTrack1_4_0.h"
#include "librarian/CrateHierarchy_1_8_1.h"
#include "librarian/CrateParentList_1_8_1.h"
#include "librarian/CrateTrackList_1_8_1.h"
#include "librarian/Crate_1_8_1.h"
#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/HistorylistTrackList_1_7_1.h"
#include "librarian/List.h"
#include "librarian/List_1_9_1.h"
#include "librarian/MetaData1_3_0.h"
#include "librarian/MetaDataInteger1_3_0.h"
#include "librarian/PreparelistTrackList_1_7_1.h"

#include <gtest/gtest.h>

using namespace librarian;

namespace {

class LegacyMappingClassTest : public ::testing::Test
{
protected:
    // A library file without the views that keep the old table names readable, so that the
    // old tables themselves can be made.
    void SetUp() override
    {
        auto connection = tables.meta();
        for (const std::string& view :
             tables.column("SELECT name FROM sqlite_master WHERE type = 'view'"))
            ASSERT_EQ(connection->execute("DROP VIEW \"" + view + "\"", {}), Success) << view;
    }

    // "name type pk" per column, then "index:<name>" per index, of a table of the meta file.
    std::vector<std::string> layout(const std::string& table)
    {
        std::vector<std::string> result = tables.column(
            "SELECT name || ' ' || type || ' ' || pk FROM pragma_table_info('" + table + "')");
        for (const std::string& index :
             tables.column("SELECT 'index:' || name FROM sqlite_master WHERE type = 'index' AND "
                           "tbl_name = '" +
                           table + "' AND sql IS NOT NULL ORDER BY name"))
            result.push_back(index);
        return result;
    }
    std::string foreignKeys(const std::string& table)
    {
        std::string text;
        for (const std::string& row : tables.column("SELECT \"from\" || '>' || \"table\" || '.' || "
                                                    "\"to\" || ' ' || on_delete FROM "
                                                    "pragma_foreign_key_list('" +
                                                    table + "') ORDER BY \"from\""))
            text += row + ";";
        return text;
    }

    tabletest::TableFixture tables;
};

} // namespace

TEST_F(LegacyMappingClassTest, OldTablesAreCreatedWithTheirColumnsKeysAndIndexes)
{
    auto connection = tables.meta();
    for (const char* table : {"CopiedTrack", "MetaData", "MetaDataInteger"})
        ASSERT_EQ(connection->execute(std::string("DROP TABLE ") + table, {}), Success);

    using Create = int (*)(DatabaseConnectionInterface&);
    const struct
    {
        Create create;
        std::string table;
        std::vector<std::string> layout;
        std::string foreignKeys;
    } cases[] = {
        {&MappingClassBase::createTableIfMissing<CopiedTrack1_3_0>,
         "CopiedTrack",
         {"trackId INTEGER 1", "index:index_CopiedTrack_trackId"},
         "trackId>Track.id CASCADE;"},
        {&MappingClassBase::createTableIfMissing<MetaData1_3_0>,
         "MetaData",
         {"id INTEGER 1", "type INTEGER 2", "text TEXT 0", "index:index_MetaData_id",
          "index:index_MetaData_text", "index:index_MetaData_type"},
         "id>Track.id CASCADE;"},
        {&MappingClassBase::createTableIfMissing<MetaDataInteger1_3_0>,
         "MetaDataInteger",
         {"id INTEGER 1", "type INTEGER 2", "value INTEGER 0", "index:index_MetaDataInteger_id",
          "index:index_MetaDataInteger_type", "index:index_MetaDataInteger_value"},
         "id>Track.id CASCADE;"},
        {&MappingClassBase::createTableIfMissing<Preparelist_1_7_1>,
         "Preparelist",
         {"id INTEGER 1", "title TEXT 0", "index:index_Preparelist_id"},
         ""},
        // The prepare list's entries keep the playlist's column name but refer to Preparelist.
        {&MappingClassBase::createTableIfMissing<PreparelistTrackList_1_7_1>,
         "PreparelistTrackList",
         {"playlistId INTEGER 0", "trackId INTEGER 0", "trackIdInOriginDatabase INTEGER 0",
          "databaseUuid TEXT 0", "trackNumber INTEGER 0",
          "index:index_PreparelistTrackList_playlistId",
          "index:index_PreparelistTrackList_trackId"},
         "playlistId>Preparelist.id CASCADE;trackId>Track.id CASCADE;"},
        {&MappingClassBase::createTableIfMissing<HistorylistTrackList_1_7_1>,
         "HistorylistTrackList",
         {"historylistId INTEGER 0", "trackId INTEGER 0", "trackIdInOriginDatabase INTEGER 0",
          "databaseUuid TEXT 0", "date INTEGER 0", "index:index_HistorylistTrackList_date",
          "index:index_HistorylistTrackList_historylistId",
          "index:index_HistorylistTrackList_trackId"},
         "historylistId>Historylist.id CASCADE;trackId>Track.id CASCADE;"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.create(*connection), Success) << c.table;
        EXPECT_EQ(layout(c.table), c.layout) << c.table;
        EXPECT_EQ(foreignKeys(c.table), c.foreignKeys) << c.table;
        EXPECT_EQ(c.create(*connection), Success) << "a second creation leaves " << c.table;
    }
    // The 1.4.0 class asks for the same table; it exists, so nothing changes.
    ASSERT_EQ(MappingClassBase::createTableIfMissing<CopiedTrack1_4_0>(*connection), Success);
    EXPECT_EQ(layout("CopiedTrack"), cases[0].layout);

    EXPECT_EQ(CopiedTrack1_3_0().valueCount(), 1u);
    EXPECT_EQ(CopiedTrack1_4_0().valueCount(), 3u);
    EXPECT_EQ(List_1_9_1().valueCount(), 5u);
    EXPECT_EQ(Preparelist_1_7_1().getTableName(), "Preparelist");
    EXPECT_EQ(Historylist_1_7_1().id.tableName(), "Historylist");
    EXPECT_EQ(tables.integrity().toStdString(), "ok");
}

TEST_F(LegacyMappingClassTest, CratesGetTheNextKeyAndLinkRowsAreWrittenOnce)
{
    auto connection = tables.meta();
    ASSERT_EQ(MappingClassBase::createTableIfMissing<Crate_1_8_1>(*connection), Success);
    ASSERT_EQ(MappingClassBase::createTableIfMissing<CrateTrackList_1_8_1>(*connection), Success);
    ASSERT_EQ(MappingClassBase::createTableIfMissing<CrateParentList_1_8_1>(*connection), Success);
    ASSERT_EQ(MappingClassBase::createTableIfMissing<CrateHierarchy_1_8_1>(*connection), Success);
    ASSERT_EQ(tables.insertAll(tabletest::seedTracks(2, 7)), Success);

    Crate_1_8_1 first;
    first.title.setValue("House");
    ASSERT_EQ(first.insert(*connection), Success);
    EXPECT_EQ(first.id.getValue(), 1);
    EXPECT_EQ(first.getDatabase(), tables.database);
    Crate_1_8_1 high;
    high.id.setValue(41);
    ASSERT_EQ(high.insert(*connection), Success);
    Crate_1_8_1 next;
    ASSERT_EQ(next.insert(*connection), Success);
    EXPECT_EQ(next.id.getValue(), 42);
    EXPECT_FALSE(next.id.isNull());
    EXPECT_FALSE(next.hasModifiedValues());

    const struct
    {
        long long crate;
        long long track;
        int expected;
        long long rows;
    } entries[] = {
        {1, 1, Success, 1},
        {1, 1, Success, 1}, // stored already: nothing written
        {1, 2, Success, 2},
        {7, 1, ConstraintViolated, 2}, // no such crate: refused, no key to retry with
    };
    for (const auto& e : entries) {
        CrateTrackList_1_8_1 entry;
        entry.crateId.setValue(e.crate);
        entry.trackId.setValue(e.track);
        EXPECT_EQ(entry.insert(*connection), e.expected) << e.crate << "/" << e.track;
        EXPECT_EQ(tables.shellNumber("SELECT COUNT(*) FROM CrateTrackList"), e.rows);
    }
    for (int i = 0; i < 2; ++i) {
        CrateParentList_1_8_1 parent;
        parent.crateOriginId.setValue(42);
        parent.crateParentId.setValue(1);
        EXPECT_EQ(parent.insert(*connection), Success);
        CrateHierarchy_1_8_1 child;
        child.crateId.setValue(1);
        child.crateIdChild.setValue(42);
        EXPECT_EQ(child.insert(*connection), Success);
    }
    EXPECT_EQ(tables.shellNumber("SELECT COUNT(*) FROM CrateParentList"), 1);
    EXPECT_EQ(tables.shellNumber("SELECT COUNT(*) FROM CrateHierarchy"), 1);

    // A row inserted twice binds its stored key the second time: refused, not renumbered.
    Playlist_1_7_1 playlist;
    ASSERT_EQ(MappingClassBase::createTableIfMissing<Playlist_1_7_1>(*connection), Success);
    ASSERT_EQ(playlist.insert(*connection), Success);
    EXPECT_EQ(playlist.insert(*connection), ConstraintViolated);
    EXPECT_EQ(tables.shellNumber("SELECT COUNT(*) FROM Playlist"), 1);
    EXPECT_EQ(tables.integrity().toStdString(), "ok");
}

TEST_F(LegacyMappingClassTest, TheListOf191WritesItsColumnsAndSharesTheEntryOperations)
{
    auto connection = tables.meta();
    auto tracks = tabletest::seedTracks(3, 11);
    ASSERT_EQ(tables.insertAll(tracks), Success);

    auto list = std::make_shared<List_1_9_1>();
    list->type.setValue(1);
    list->title.setValue("Warm up");
    ASSERT_EQ(list->insert(*connection), Success);
    EXPECT_EQ(list->path.getValue(), "Warm up;");
    EXPECT_EQ(list->getDatabase(), tables.database);
    EXPECT_GE(list->universalId(), 0);
    EXPECT_EQ(list->countTracks(), 0);
    EXPECT_EQ(list->getHighestTrackNumber(), 0);

    ASSERT_EQ(list->addTracks(tracks, -1, true, false), Success);
    EXPECT_EQ(list->countTracks(), 3);
    const std::string numbers = "SELECT trackId || '@' || trackNumber FROM ListTrackList WHERE "
                                "listId = " +
                                std::to_string(list->id.getValue()) +
                                " AND listType = 1 ORDER BY trackNumber";
    const std::string t1 = std::to_string(tracks[0]->id.getValue());
    const std::string t2 = std::to_string(tracks[1]->id.getValue());
    const std::string t3 = std::to_string(tracks[2]->id.getValue());
    EXPECT_EQ(tables.column(numbers), (std::vector<std::string>{t1 + "@1", t2 + "@2", t3 + "@3"}));
    ASSERT_EQ(list->removeTracks({tracks[1]->id.getValue(), 9999}), Success);
    EXPECT_EQ(tables.column(numbers), (std::vector<std::string>{t1 + "@1", t3 + "@2"}));
    ASSERT_EQ(list->removeTracksAtPositions({1}), Success);
    EXPECT_EQ(tables.column(numbers), (std::vector<std::string>{t3 + "@1"}));

    // A copy of the row by assign, renamed; the update writes the five columns by the key.
    auto renamed = std::make_shared<List_1_9_1>();
    renamed->assign(*list);
    renamed->setDatabase(tables.database);
    renamed->title.setValue("Peak");
    renamed->path.setValue("");
    ASSERT_EQ(renamed->update(), Success);
    EXPECT_EQ(tables.column("SELECT title || '|' || path || '|' || isFolder FROM List WHERE id = " +
                            std::to_string(list->id.getValue()) + " AND type = 1"),
              std::vector<std::string>{"Peak|Peak;|0"});
    ASSERT_EQ(renamed->removeAllTracks(), Success);
    EXPECT_EQ(renamed->countTracks(), 0);
    ASSERT_EQ(renamed->remove(), Success);
    EXPECT_EQ(tables.shellNumber("SELECT COUNT(*) FROM List WHERE title = 'Peak'"), 0);

    // Unbound rows answer without touching any file.
    List_1_9_1 unbound;
    EXPECT_EQ(unbound.countTracks(), 0);
    EXPECT_EQ(unbound.universalId(), -1);
    EXPECT_EQ(unbound.save(), List::kStorageDatabaseGone);
    EXPECT_EQ(unbound.update(), List::kStorageDatabaseGone);
    EXPECT_EQ(tables.integrity().toStdString(), "ok");
}
