// The schema of new library files, the Information row check run on every open and the list
// views of older schema versions, on real files.
#include "DriveFixture.h"
#include "TableFixture.h"

#include "librarian/Database.h"
#include "librarian/EErrorCode.h"
#include "librarian/DatabaseConnectionPool.h"
#include "librarian/Device.h"
#include "librarian/EListType.h"
#include "librarian/Information.h"
#include "librarian/LegacyListViews.h"
#include "librarian/LibraryLocations.h"
#include "librarian/LibrarySchema.h"
#include "librarian/ListTrackList.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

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
              (std::vector<std::string>{"Crate", "CrateTrackList", "Historylist",
                                        "HistorylistTrackList", "Playlist", "PlaylistTrackList",
                                        "Preparelist", "PreparelistTrackList"}));
    // The list table's own triggers, the entry count triggers and the writable views'.
    std::vector<std::string> triggers{"trigger_after_insert_List",
                                      "trigger_insert_order_update_List",
                                      "trigger_track_added_to_ListTrackList",
                                      "trigger_track_removed_from_ListTrackList"};
    for (const char* view : {"Playlist", "Historylist", "Preparelist", "Crate", "PlaylistTrackList",
                             "HistorylistTrackList", "PreparelistTrackList", "CrateTrackList"}) {
        for (const char* kind : {"delete_", "update_", "insert_"}) {
            if (std::string(kind) != "update_" || std::string(view) != "CrateTrackList")
                triggers.push_back(std::string("trigger_") + kind + view);
        }
    }
    std::sort(triggers.begin(), triggers.end());
    EXPECT_EQ(names("trigger"), triggers);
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

// Older readers write lists through the title views: each write reaches the List rows of the
// view's kind only, and an inserted list gets a path the path rules accept and its parent row.
TEST_F(LibrarySchemaTest, ListTitleViewsWriteTheListsOfTheirKind)
{
    auto connection = tables.meta();
    const auto run = [&](const std::string& sql) { return connection->execute(sql, {}); };
    ASSERT_EQ(run("INSERT INTO Playlist (id, title) VALUES (5, 'Warm;up')"), Success);
    ASSERT_EQ(run("INSERT INTO Preparelist (id, title) VALUES (5, 'Warm;up')"), Success);
    ASSERT_EQ(run("INSERT INTO Crate (id, title, path) VALUES (5, 'Warm;up', 'Warm;up;')"),
              Success);
    ASSERT_EQ(run("INSERT INTO Historylist (id, title) VALUES (7, 'Set')"), Success);
    const auto lists = [&] {
        return tables.column("SELECT id || ':' || type || ':' || title || ':' || path || ':' || "
                             "isFolder || ':' || trackCount || ':' || ordering FROM List ORDER "
                             "BY type, id");
    };
    EXPECT_EQ(lists(), (std::vector<std::string>{"5:1:Warm;up:Warm\xCD\xBEup;:0:0:5",
                                                 "7:2:Set:Set;:0:0:7",
                                                 "5:3:Warm;up:Warm\xCD\xBEup;:0:0:5",
                                                 "5:4:Warm;up:Warm;up;:0:0:5"}));
    EXPECT_EQ(tables.column("SELECT listOriginId || ':' || listOriginType || '>' || "
                            "listParentId || ':' || listParentType FROM ListParentList ORDER BY "
                            "listOriginType"),
              (std::vector<std::string>{"5:1>5:1", "7:2>7:2", "5:3>5:3"}));
    // The same id and title in another kind stay as they are.
    ASSERT_EQ(run("UPDATE Playlist SET title = 'Peak' WHERE id = 5"), Success);
    ASSERT_EQ(run("DELETE FROM Preparelist WHERE id = 5"), Success);
    EXPECT_EQ(tables.column("SELECT type || ':' || title FROM List ORDER BY type"),
              (std::vector<std::string>{"1:Peak", "2:Set", "4:Warm;up"}));
    EXPECT_EQ(createListViews(*connection), Success) << "a second run keeps them";
}

// Older readers write entries through the track-list views: each write reaches the entries of
// the view's list type only; an entry goes only into a list of that type that is no folder.
TEST_F(LibrarySchemaTest, TrackListViewsWriteTheEntriesOfTheirListType)
{
    auto connection = tables.meta();
    auto tracks = tabletest::seedTracks(2, 61);
    ASSERT_EQ(tables.insertAll(tracks), Success);
    const std::string one = std::to_string(tracks[0]->id.getValue());
    const std::string two = std::to_string(tracks[1]->id.getValue());
    const auto run = [&](const std::string& sql) { return connection->execute(sql, {}); };
    ASSERT_EQ(run("INSERT INTO List (id, type, title, path, isFolder) VALUES (5, 1, 'P', 'P;', "
                  "0), (6, 1, 'F', 'F;', 1), (5, 2, 'H', 'H;', 0), (5, 4, 'C', 'C;', 0)"),
              Success);
    ASSERT_EQ(run("INSERT INTO PlaylistTrackList (playlistId, trackId, trackIdInOriginDatabase, "
                  "databaseUuid, trackNumber) VALUES (5, " + one + ", 7, 'u', 3)"),
              Success);
    ASSERT_EQ(run("INSERT INTO PlaylistTrackList (playlistId, trackId, trackIdInOriginDatabase, "
                  "databaseUuid, trackNumber) VALUES (6, " + one + ", 7, 'u', 1)"),
              Success);
    ASSERT_EQ(run("INSERT INTO HistorylistTrackList (historylistId, trackId, "
                  "trackIdInOriginDatabase, databaseUuid) VALUES (5, " + two + ", 8, 'v')"),
              Success);
    ASSERT_EQ(run("INSERT INTO CrateTrackList (crateId, trackId) VALUES (5, " + two + ")"),
              Success);
    const auto entries = [&] {
        return tables.column("SELECT listId || ':' || listType || ':' || trackId || ':' || "
                             "trackIdInOriginDatabase || ':' || databaseUuid || ':' || "
                             "trackNumber FROM ListTrackList ORDER BY listType");
    };
    const std::string uuid = connection->getDatabaseUuid();
    EXPECT_EQ(entries(), (std::vector<std::string>{"5:1:" + one + ":7:u:3", "5:2:" + two + ":8:v:0",
                                                   "5:4:" + two + ":" + two + ":" + uuid + ":0"}));
    ASSERT_EQ(run("UPDATE PlaylistTrackList SET trackNumber = 1 WHERE playlistId = 5"), Success);
    ASSERT_EQ(run("DELETE FROM CrateTrackList WHERE crateId = 5"), Success);
    EXPECT_EQ(entries(), (std::vector<std::string>{"5:1:" + one + ":7:u:1",
                                                   "5:2:" + two + ":8:v:0"}));
    EXPECT_EQ(tables.column("SELECT trackCount FROM List WHERE id = 5 ORDER BY type"),
              (std::vector<std::string>{"1", "1", "0"}));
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

TEST_F(LibrarySchemaTest, TrackListViewsShowTheEntriesOfExistingListsOfTheirType)
{
    auto connection = tables.meta();
    auto tracks = tabletest::seedTracks(4, 77);
    ASSERT_EQ(tables.insertAll(tracks), Success);
    auto lists = tabletest::seedLists(8, 3);
    for (auto& list : lists) {
        list->isFolder.setValue(false);
        ASSERT_EQ(list->insert(*connection), Success);
    }
    for (std::size_t l = 0; l < lists.size(); ++l) {
        for (std::size_t t = 0; t <= l % tracks.size(); ++t) {
            ListTrackList entry;
            entry.listId.setValue(lists[l]->id.getValue());
            entry.listType.setValue(lists[l]->type.getValue());
            entry.trackId.setValue(tracks[t]->id.getValue());
            entry.trackIdInOriginDatabase.setValue(tracks[t]->id.getValue());
            entry.databaseUuid.setValue(connection->getDatabaseUuid());
            entry.trackNumber.setValue(static_cast<int>(t) + 1);
            ASSERT_EQ(entry.insert(*connection), Success);
        }
    }
    // An entry whose list no longer exists (written without the foreign key check) shows in
    // no view.
    ASSERT_EQ(connection->execute("PRAGMA foreign_keys = OFF", {}), Success);
    ASSERT_EQ(connection->execute("INSERT INTO ListTrackList (listId, listType, trackId, "
                                  "trackIdInOriginDatabase, databaseUuid, trackNumber) "
                                  "VALUES (9999, 1, ?, ?, 'x', 1)",
                                  {tracks[0]->id.getValue(), tracks[0]->id.getValue()}),
              Success);
    ASSERT_EQ(connection->execute("PRAGMA foreign_keys = ON", {}), Success);

    const struct
    {
        const char* view;
        const char* listColumn;
        int type;
        const char* last;
    } views[] = {
        {"PlaylistTrackList", "playlistId", Playlist, "trackNumber"},
        {"HistorylistTrackList", "historylistId", HistoryList, "date"},
        {"PreparelistTrackList", "playlistId", PrepareList, "trackNumber"},
        {"CrateTrackList", "crateId", Crate, nullptr},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.view);
        const std::string type = std::to_string(v.type);
        EXPECT_EQ(tables.column(std::string("SELECT ") + v.listColumn + " || '/' || trackId FROM " +
                                v.view + " ORDER BY 1"),
                  tables.column("SELECT t.listId || '/' || t.trackId FROM ListTrackList AS t "
                                "INNER JOIN List AS l ON l.id = t.listId AND l.type = t.listType "
                                "WHERE t.listType = " +
                                type + " ORDER BY 1"));
        if (v.last) {
            const std::string expected = v.type == HistoryList ? "0" : "t.trackNumber";
            EXPECT_EQ(tables.column(std::string("SELECT ") + v.last + " FROM " + v.view +
                                    " ORDER BY " + v.listColumn + ", trackId"),
                      tables.column("SELECT " + expected +
                                    " FROM ListTrackList AS t INNER JOIN List AS l ON l.id = "
                                    "t.listId AND l.type = t.listType WHERE t.listType = " +
                                    type + " ORDER BY t.listId, t.trackId"));
        }
    }
    EXPECT_EQ(tables.column("SELECT COUNT(*) FROM PlaylistTrackList WHERE playlistId = 9999"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(createLegacyTrackListViews(*connection, true), Success) << "kept when present";
    connection.reset();
    EXPECT_EQ(tables.integrity(), "ok");
}

TEST_F(LibrarySchemaTest, CratesTrackListViewOnlyWithCrates)
{
    tabletest::TableFixture bare("bare/Korvel Library");
    bare.fixture.librarian->setSchemaCreator({});
    auto plain = bare.fixture.makeDatabase("plain/Korvel Library");
    auto connection = plain->getMetaDataConnection();
    ASSERT_EQ(MappingClassBase::createTableIfMissing<List>(*connection), Success);
    ASSERT_EQ(createListTrackListTable(*connection), Success);
    EXPECT_EQ(createLegacyTrackListViews(*connection, false), Success);
    EXPECT_TRUE(connection->viewExists("PreparelistTrackList"));
    EXPECT_FALSE(connection->viewExists("CrateTrackList"));
    // A failing view ends the operation before the crates' view.
    ASSERT_EQ(connection->execute("DROP VIEW HistorylistTrackList", {}), Success);
    ASSERT_EQ(connection->execute("CREATE TABLE HistorylistTrackList (x)", {}), Success);
    ASSERT_EQ(connection->execute("DROP VIEW PreparelistTrackList", {}), Success);
    EXPECT_EQ(createLegacyTrackListViews(*connection, true), Success)
        << "an object of the name counts as present";
    ASSERT_EQ(connection->execute("DROP TABLE HistorylistTrackList", {}), Success);
    ASSERT_EQ(connection->execute("DROP VIEW PreparelistTrackList", {}), Success);
    ASSERT_EQ(connection->execute("DROP VIEW CrateTrackList", {}), Success);
    ASSERT_EQ(connection->execute("CREATE INDEX PreparelistTrackList ON List (title)", {}),
              Success);
    EXPECT_NE(createLegacyTrackListViews(*connection, true), Success);
    EXPECT_TRUE(connection->viewExists("HistorylistTrackList"));
    EXPECT_FALSE(connection->viewExists("CrateTrackList"));
}

TEST(LibraryOpenTest, AFileOfANewerSchemaIsLeftAloneAndNotUsed)
{
    drivetest::DriveFixture drives;
    std::string meta;
    {
        auto usb1 = drives.mainDatabase("USB1");
        ASSERT_TRUE(usb1);
        ASSERT_EQ(drives.seed(usb1, 3, 9).size(), 3u);
        meta = drivetest::DriveFixture::metaFile(usb1);
        ASSERT_TRUE(drives.librarian().removeDevice(
            drives.librarian().getDeviceForPath(drives.drive("USB1"))));
    }
    // The library's files are closed now; another program leaves a newer schema version.
    const QString file = QString::fromStdString(meta);
    ASSERT_EQ(libtest::runShell(file, "UPDATE Information SET schemaVersionMajor = 2"), 0);
    const auto number = [&file](const QString& sql) {
        QString out;
        libtest::runShell(file, sql, &out);
        return out.trimmed();
    };

    drives.fixture.log.clear();
    EXPECT_FALSE(drives.mainDatabase("USB1"));
    EXPECT_TRUE(drives.fixture.log.contains("is newer than this program reads"));
    // Nothing of the file changed: version, rows, journal mode and no journal left behind.
    EXPECT_EQ(number("SELECT schemaVersionMajor FROM Information"), "2");
    EXPECT_EQ(number("SELECT COUNT(*) FROM Track"), "3");
    EXPECT_FALSE(QFileInfo::exists(file + "-journal"));
    EXPECT_EQ(libtest::shellIntegrity(meta), "ok");

    // An empty uuid is given a new one when the file is opened.
    ASSERT_EQ(libtest::runShell(file, "UPDATE Information SET schemaVersionMajor = 1, uuid = ''"),
              0);
    auto reopened = drives.mainDatabase("USB1");
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->getUuid().size(), 36u);
    EXPECT_EQ(number("SELECT length(uuid) FROM Information"), "36");
    reopened.reset();
    EXPECT_EQ(libtest::shellIntegrity(meta), "ok");
}
