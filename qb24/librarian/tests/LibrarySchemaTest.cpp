// The schema of new library files, the Information row check run on every open and the list
// views of older schema versions, on real files.
#include "TableFixture.h"

#include "librarian/Database.h"
#include "librarian/EErrorCode.h"
#include "librarian/Information.h"
#include "librarian/LibrarySchema.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace librarian;

namespace {

class LibrarySchemaTest : public ::testing::Test
{
protected:
    std::vector<std::string> names(const std::string& type)
    {
        return tables.column("SELECT name FROM sqlite_master WHERE type = '" + type +
                             "' ORDER BY name");
    }

    tabletest::TableFixture tables;
};

} // namespace

TEST_F(LibrarySchemaTest, ANewFileGetsTheCurrentSchema)
{
    auto connection = tables.meta();
    for (const char* table :
         {"AlbumArt", "CopiedTrack", "Information", "List", "ListHierarchy", "ListParentList",
          "ListTrackList", "MetaData", "MetaDataInteger", "Track"})
        EXPECT_TRUE(connection->tableExists(table)) << table;
    EXPECT_EQ(names("view"),
              (std::vector<std::string>{"Crate", "Historylist", "Playlist", "Preparelist"}));
    EXPECT_EQ(names("trigger"), (std::vector<std::string>{"trigger_after_insert_List",
                                                          "trigger_insert_order_update_List"}));
    const std::vector<std::string> indexes = names("index");
    for (const char* index :
         {"index_Track_path", "index_Track_idAlbumArt", "index_Track_uri", "index_List_path",
          "index_List_ordering", "index_ListTrackList_listId", "index_ListTrackList_trackId",
          "index_ListHierarchy_listTypeChild", "index_ListParentList_listParentType",
          "index_MetaData_text", "index_AlbumArt_hash", "index_Information_id"})
        EXPECT_NE(std::find(indexes.begin(), indexes.end(), index), indexes.end()) << index;
    EXPECT_EQ(std::find(indexes.begin(), indexes.end(), "index_ListTrackList_id"), indexes.end());

    Information information;
    ASSERT_EQ(information.load(*connection), Success);
    EXPECT_EQ(information.schemaVersionMajor.getValue(), 1);
    EXPECT_EQ(information.schemaVersionMinor.getValue(), 15);
    EXPECT_EQ(information.schemaVersionPatch.getValue(), 0);
    EXPECT_TRUE(
        QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$")
            .match(QString::fromStdString(information.uuid.getValue()))
            .hasMatch())
        << information.uuid.getValue();
    EXPECT_EQ(connection->getDatabaseUuid(), information.uuid.getValue());
    auto performance = tables.database->getPerformanceDataConnection();
    EXPECT_TRUE(performance->tableExists("Information"));

    // Running the creation again on a complete file changes nothing.
    EXPECT_EQ(createLibrarySchema(*connection, 0), Success);
    EXPECT_EQ(tables.column("SELECT uuid FROM Information"),
              std::vector<std::string>{information.uuid.getValue()});
    EXPECT_EQ(createLibrarySchema(*connection, 5), UnsupportedSchemaKind);
    EXPECT_EQ(tables.integrity(), "ok");
}

TEST_F(LibrarySchemaTest, InformationRowCheck)
{
    const struct
    {
        bool row;
        const char* uuid;
        int major;
        int minor;
        int patch;
        int result;
        bool uuidRewritten;
    } cases[] = {
        {false, "", 0, 0, 0, Success, true},
        {true, "kept", 1, 10, 3, Success, false},
        {true, "kept", 1, 99, 9, Success, false},
        {true, "kept", 2, 0, 0, kSchemaTooNew, false},
        {true, "kept", 0, 16, 0, kSchemaTooNew, false},
        {true, "kept", 0, 15, 0, Success, false},
        {true, "kept", 0, 15, 1, kSchemaTooNew, false},
        {true, "", 1, 15, 0, Success, true},
    };
    auto connection = tables.meta();
    for (const auto& c : cases) {
        ASSERT_EQ(connection->execute("DELETE FROM Information", {}), Success);
        if (c.row) {
            ASSERT_EQ(
                connection->execute(
                    "INSERT INTO Information (id, uuid, schemaVersionMajor, schemaVersionMinor, "
                    "schemaVersionPatch, currentPlayedIndiciator, "
                    "lastRekordBoxLibraryImportReadCounter) VALUES (1, ?, ?, ?, ?, 0, 0)",
                    {std::string(c.uuid), c.major, c.minor, c.patch}),
                Success);
        }
        EXPECT_EQ(ensureInformationRow(*connection), c.result)
            << c.major << "." << c.minor << "." << c.patch;
        Information information;
        ASSERT_EQ(information.load(*connection), Success);
        EXPECT_EQ(information.uuid.getValue() != c.uuid, c.uuidRewritten)
            << c.major << "." << c.minor;
        EXPECT_EQ(information.uuid.getValue().size(),
                  c.uuidRewritten ? 36u : std::string(c.uuid).size());
        if (!c.row) {
            EXPECT_EQ(information.schemaVersionMajor.getValue(), 1);
            EXPECT_EQ(information.schemaVersionMinor.getValue(), 15);
        } else {
            EXPECT_EQ(information.schemaVersionMajor.getValue(), c.major)
                << "the version is never rewritten";
        }
    }
}

TEST_F(LibrarySchemaTest, ListViewsShowTheListsOfTheirType)
{
    auto connection = tables.meta();
    for (auto& list : tabletest::seedLists(12, 51))
        ASSERT_EQ(list->insert(*connection), Success);
    for (const auto& view : {std::make_pair("Playlist", 1), std::make_pair("Historylist", 2),
                             std::make_pair("Preparelist", 3), std::make_pair("Crate", 4)}) {
        EXPECT_EQ(tables.column(std::string("SELECT title FROM ") + view.first + " ORDER BY id"),
                  tables.column("SELECT title FROM List WHERE type = " +
                                std::to_string(view.second) + " ORDER BY id"))
            << view.first;
    }
    EXPECT_EQ(tables.column("SELECT path FROM Crate ORDER BY id"),
              tables.column("SELECT path FROM List WHERE type = 4 ORDER BY id"));
    EXPECT_EQ(createListViews(*connection), Success) << "a second run finds them";
}

TEST_F(LibrarySchemaTest, AFailingViewStopsTheRest)
{
    tabletest::TableFixture bare("bare/Korvel Library");
    bare.fixture.librarian->setSchemaCreator({});
    auto plain = bare.fixture.makeDatabase("plain/Korvel Library");
    auto connection = plain->getMetaDataConnection();
    ASSERT_EQ(MappingClassBase::createTableIfMissing<List>(*connection), Success);
    ASSERT_EQ(connection->execute("CREATE INDEX Historylist ON List (title)", {}), Success);
    EXPECT_NE(createListViews(*connection), Success);
    EXPECT_TRUE(connection->viewExists("Playlist"));
    EXPECT_FALSE(connection->viewExists("Preparelist"));
    EXPECT_FALSE(connection->viewExists("Crate"));
    EXPECT_EQ(MappingClassBase::createTableIfMissing<List>(*connection), Success)
        << "an existing table is kept";
    EXPECT_EQ(createListTrackListTable(*connection), Success);
    EXPECT_TRUE(connection->tableExists("ListTrackList"));
}
