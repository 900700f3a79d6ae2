#include "OldLibraryBuilder.h"

#include "TableFixture.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DatabaseInterruptor.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/EListType.h"
#include "librarian/LibraryLocations.h"
#include "librarian/LibrarySchema.h"
#include "librarian/List.h"
#include "librarian/PerformanceData.h"
#include "librarian/Track.h"

#include <sqlite3.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <regex>

namespace migrationtest {

using namespace librarian;

namespace {

// What each later step adds, taken away again for a library older than the step's to-version
// (statements run on the meta database, in this order, newest step first).
struct LaterAddition
{
    DatabaseVersion addedIn;
    const char* sql;
    const char* step;
    // Run on the performance database instead of the meta database.
    bool performance = false;
    // Only for a library of this version or later.
    DatabaseVersion since{0, 0, 0};
};
const LaterAddition kLaterAdditions[] = {
    {{1, 15, 0}, "ALTER TABLE List DROP COLUMN isExplicitlyExported", "1.14.1 -> 1.15.0"},
    {{1, 14, 1}, "DROP INDEX IF EXISTS index_Track_uri", "1.14.0 -> 1.14.1"},
    {{1, 14, 1}, "ALTER TABLE Track DROP COLUMN uri", "1.14.0 -> 1.14.1"},
    {{1, 14, 0}, "ALTER TABLE Track DROP COLUMN fileBytes", "1.13.2 -> 1.14.0"},
    {{1, 13, 0}, "DROP TABLE IF EXISTS InternalDatabase", "1.12.0 -> 1.13.0"},
    {{1, 11, 1},
     "ALTER TABLE PerformanceData DROP COLUMN hasTraktorValues",
     "1.11.0 -> 1.11.1",
     true},
    {{1, 12, 0}, "DROP TRIGGER IF EXISTS trigger_insert_order_update_List", "1.11.2 -> 1.12.0"},
    {{1, 12, 0}, "DROP INDEX IF EXISTS index_List_ordering", "1.11.2 -> 1.12.0"},
    {{1, 12, 0}, "ALTER TABLE List DROP COLUMN ordering", "1.11.2 -> 1.12.0"},
    {{1, 10, 2}, "DELETE FROM MetaDataInteger WHERE type = 12", "1.10.1 -> 1.10.2"},
    {{1, 10, 1}, "DROP TRIGGER IF EXISTS trigger_after_insert_List", "1.10.0 -> 1.10.1"},
    {{1, 10, 0}, "DROP TRIGGER trigger_track_added_to_ListTrackList", "1.9.2 -> 1.10.0"},
    {{1, 10, 0}, "DROP TRIGGER trigger_track_removed_from_ListTrackList", "1.9.2 -> 1.10.0"},
    {{1, 10, 0}, "ALTER TABLE List DROP COLUMN trackCount", "1.9.2 -> 1.10.0"},
    // Crates in their own tables until 1.9.0. The builder decides their definitions here (the
    // old players' exact column types are not known): integer ids, text titles and paths.
    {{1, 9, 0}, "DROP VIEW Crate", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DROP VIEW CrateTrackList", "1.8.1 -> 1.9.0"},
    // The writable list views name List's path and folder flag, which 1.9.0 adds (the builder
    // leaves their triggers out of older libraries).
    {{1, 9, 0}, "DROP TRIGGER trigger_delete_PlaylistTrackList", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DROP TRIGGER trigger_update_PlaylistTrackList", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DROP TRIGGER trigger_insert_PlaylistTrackList", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DROP TRIGGER trigger_delete_HistorylistTrackList", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DROP TRIGGER trigger_update_HistorylistTrackList", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DROP TRIGGER trigger_insert_HistorylistTrackList", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DROP TRIGGER trigger_delete_PreparelistTrackList", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DROP TRIGGER trigger_update_PreparelistTrackList", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DROP TRIGGER trigger_insert_PreparelistTrackList", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DROP TRIGGER trigger_delete_Playlist", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DROP TRIGGER trigger_update_Playlist", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DROP TRIGGER trigger_insert_Playlist", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DROP TRIGGER trigger_delete_Historylist", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DROP TRIGGER trigger_update_Historylist", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DROP TRIGGER trigger_insert_Historylist", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DROP TRIGGER trigger_delete_Preparelist", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DROP TRIGGER trigger_update_Preparelist", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DROP TRIGGER trigger_insert_Preparelist", "1.8.1 -> 1.9.0"},
    {{1, 9, 0},
     "CREATE TABLE Crate ([id] INTEGER, [title] TEXT, [path] TEXT, PRIMARY KEY ([id]))",
     "1.8.1 -> 1.9.0"},
    {{1, 9, 0},
     "INSERT INTO Crate (id, title, path) SELECT id, title, path FROM List WHERE type = 4",
     "1.8.1 -> 1.9.0"},
    {{1, 9, 0},
     "CREATE TABLE CrateTrackList ([crateId] INTEGER, [trackId] INTEGER)",
     "1.8.1 -> 1.9.0"},
    {{1, 9, 0},
     "INSERT INTO CrateTrackList (crateId, trackId) SELECT listId, trackId FROM ListTrackList "
     "WHERE listType = 4 ORDER BY listId, trackNumber",
     "1.8.1 -> 1.9.0"},
    {{1, 9, 0},
     "CREATE TABLE CrateParentList ([crateOriginId] INTEGER, [crateParentId] INTEGER)",
     "1.8.1 -> 1.9.0"},
    {{1, 9, 0},
     "INSERT INTO CrateParentList (crateOriginId, crateParentId) SELECT listOriginId, "
     "listParentId FROM ListParentList WHERE listOriginType = 4",
     "1.8.1 -> 1.9.0"},
    {{1, 9, 0},
     "CREATE TABLE CrateHierarchy ([crateId] INTEGER, [crateIdChild] INTEGER)",
     "1.8.1 -> 1.9.0"},
    {{1, 9, 0},
     "INSERT INTO CrateHierarchy (crateId, crateIdChild) SELECT listId, listIdChild FROM "
     "ListHierarchy WHERE listType = 4",
     "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DELETE FROM ListTrackList WHERE listType = 4", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DELETE FROM List WHERE type = 4", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DROP TABLE ListParentList", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DROP TABLE ListHierarchy", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DROP INDEX index_List_path", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "ALTER TABLE List DROP COLUMN path", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "ALTER TABLE List DROP COLUMN isFolder", "1.8.1 -> 1.9.0"},
    // Playlists, prepare lists and history lists in tables of their own until 1.8.0 (the
    // builder decides their definitions here: integer ids and numbers, text titles; history
    // entries carry the time they were played instead of a number).
    {{1, 8, 0}, "DROP VIEW Playlist", "1.7.1 -> 1.8.0"},
    {{1, 8, 0}, "DROP VIEW Historylist", "1.7.1 -> 1.8.0"},
    {{1, 8, 0}, "DROP VIEW Preparelist", "1.7.1 -> 1.8.0"},
    {{1, 8, 0}, "DROP VIEW PlaylistTrackList", "1.7.1 -> 1.8.0"},
    {{1, 8, 0}, "DROP VIEW HistorylistTrackList", "1.7.1 -> 1.8.0"},
    {{1, 8, 0}, "DROP VIEW PreparelistTrackList", "1.7.1 -> 1.8.0"},
    {{1, 8, 0},
     "CREATE TABLE Playlist ([id] INTEGER, [title] TEXT, PRIMARY KEY ([id]))",
     "1.7.1 -> 1.8.0"},
    {{1, 8, 0},
     "INSERT INTO Playlist (id, title) SELECT id, title FROM List WHERE type = 1 ORDER BY rowid",
     "1.7.1 -> 1.8.0"},
    {{1, 8, 0},
     "CREATE TABLE PlaylistTrackList ([playlistId] INTEGER, [trackId] INTEGER, "
     "[trackIdInOriginDatabase] INTEGER, [databaseUuid] TEXT, [trackNumber] INTEGER)",
     "1.7.1 -> 1.8.0"},
    {{1, 8, 0},
     "INSERT INTO PlaylistTrackList (playlistId, trackId, trackIdInOriginDatabase, databaseUuid, "
     "trackNumber) SELECT listId, trackId, trackIdInOriginDatabase, databaseUuid, trackNumber FROM "
     "ListTrackList WHERE listType = 1 ORDER BY id",
     "1.7.1 -> 1.8.0"},
    {{1, 8, 0},
     "CREATE TABLE Preparelist ([id] INTEGER, [title] TEXT, PRIMARY KEY ([id]))",
     "1.7.1 -> 1.8.0"},
    {{1, 8, 0},
     "INSERT INTO Preparelist (id, title) SELECT id, title FROM List WHERE type = 3 ORDER BY rowid",
     "1.7.1 -> 1.8.0"},
    {{1, 8, 0},
     "CREATE TABLE PreparelistTrackList ([playlistId] INTEGER, [trackId] INTEGER, "
     "[trackIdInOriginDatabase] INTEGER, [databaseUuid] TEXT, [trackNumber] INTEGER)",
     "1.7.1 -> 1.8.0"},
    {{1, 8, 0},
     "INSERT INTO PreparelistTrackList (playlistId, trackId, trackIdInOriginDatabase, "
     "databaseUuid, trackNumber) SELECT listId, trackId, trackIdInOriginDatabase, databaseUuid, "
     "trackNumber FROM ListTrackList WHERE listType = 3 ORDER BY id",
     "1.7.1 -> 1.8.0"},
    {{1, 8, 0},
     "CREATE TABLE Historylist ([id] INTEGER, [title] TEXT, PRIMARY KEY ([id]))",
     "1.7.1 -> 1.8.0"},
    {{1, 8, 0},
     "INSERT INTO Historylist (id, title) SELECT id, title FROM List WHERE type = 2 ORDER BY rowid",
     "1.7.1 -> 1.8.0"},
    {{1, 8, 0},
     "CREATE TABLE HistorylistTrackList ([historylistId] INTEGER, [trackId] INTEGER, "
     "[trackIdInOriginDatabase] INTEGER, [databaseUuid] TEXT, [date] INTEGER)",
     "1.7.1 -> 1.8.0"},
    {{1, 8, 0},
     "INSERT INTO HistorylistTrackList (historylistId, trackId, trackIdInOriginDatabase, "
     "databaseUuid, date) SELECT listId, trackId, trackIdInOriginDatabase, databaseUuid, "
     "1600000000 + trackNumber FROM ListTrackList WHERE listType = 2 ORDER BY id",
     "1.7.1 -> 1.8.0"},
    {{1, 8, 0}, "DROP TABLE ListTrackList", "1.7.1 -> 1.8.0"},
    {{1, 8, 0}, "DROP TABLE List", "1.7.1 -> 1.8.0"},
    {{1, 7, 0}, "ALTER TABLE Track DROP COLUMN pdbImportKey", "1.6.0 -> 1.7.0"},
    {{1, 7, 0},
     "ALTER TABLE Information DROP COLUMN lastRekordBoxLibraryImportReadCounter",
     "1.6.0 -> 1.7.0"},
    {{1, 7, 0},
     "ALTER TABLE Information DROP COLUMN lastRekordBoxLibraryImportReadCounter",
     "1.6.0 -> 1.7.0",
     true},
    {{1, 7, 0},
     "ALTER TABLE PerformanceData DROP COLUMN hasRekordboxValues",
     "1.6.0 -> 1.7.0",
     true},
    {{1, 6, 0}, "ALTER TABLE Information DROP COLUMN currentPlayedIndiciator", "1.5.0 -> 1.6.0"},
    {{1, 6, 0},
     "ALTER TABLE Information DROP COLUMN currentPlayedIndiciator",
     "1.5.0 -> 1.6.0",
     true},
    {{1, 5, 0}, "ALTER TABLE PerformanceData DROP COLUMN hasSeratoValues", "1.4.0 -> 1.5.0", true},
    // Until 1.3.0 no CopiedTrack, and MetaData and MetaDataInteger without keys (the builder
    // decides these definitions here).
    {{1, 3, 0}, "DROP TABLE CopiedTrack", "1.2.0 -> 1.3.0"},
    {{1, 3, 0},
     "CREATE TABLE MetaData120 ([id] INTEGER, [type] INTEGER, [text] TEXT)",
     "1.2.0 -> 1.3.0"},
    {{1, 3, 0},
     "INSERT INTO MetaData120 SELECT id, type, text FROM MetaData ORDER BY rowid",
     "1.2.0 -> 1.3.0"},
    {{1, 3, 0}, "DROP TABLE MetaData", "1.2.0 -> 1.3.0"},
    {{1, 3, 0}, "ALTER TABLE MetaData120 RENAME TO MetaData", "1.2.0 -> 1.3.0"},
    {{1, 3, 0},
     "CREATE TABLE MetaDataInteger120 ([id] INTEGER, [type] INTEGER, [value] INTEGER)",
     "1.2.0 -> 1.3.0"},
    {{1, 3, 0},
     "INSERT INTO MetaDataInteger120 SELECT id, type, value FROM MetaDataInteger ORDER BY rowid",
     "1.2.0 -> 1.3.0"},
    {{1, 3, 0}, "DROP TABLE MetaDataInteger", "1.2.0 -> 1.3.0"},
    {{1, 3, 0}, "ALTER TABLE MetaDataInteger120 RENAME TO MetaDataInteger", "1.2.0 -> 1.3.0"},
};

// Rows as an older player left them, for the steps that rewrite data: applied to a library
// older than the step's to-version, after the schema above.
const LaterAddition kOldRows[] = {
    // The AAC track's file type as players before 1.13.1 stored it.
    {{1, 13, 1},
     "INSERT OR REPLACE INTO MetaDataInteger (id, type, value) VALUES (5, 12, 1)",
     "1.13.0 -> 1.13.1"},
    // Rows of a track that no longer exists, which players before 1.11.0 left behind (an id
    // above any track the builder makes).
    {{1, 11, 0},
     "INSERT INTO MetaData (id, type, text) VALUES (900000000, 1, 'gone')",
     "1.10.3 -> 1.11.0"},
    {{1, 11, 0},
     "INSERT INTO MetaDataInteger (id, type, value) VALUES (900000000, 1, 7)",
     "1.10.3 -> 1.11.0"},
    {{1, 11, 0},
     "INSERT INTO CopiedTrack (trackId, uuidOfSourceDatabase, idOfTrackInSourceDatabase) VALUES "
     "(900000000, 'gone', 1)",
     "1.10.3 -> 1.11.0",
     false,
     {1, 3, 0}},
    {{1, 11, 0},
     "INSERT INTO ListTrackList (listId, listType, trackId, trackNumber) SELECT id, type, "
     "900000000, 99 FROM List WHERE title = 'Warm up'",
     "1.10.3 -> 1.11.0",
     false,
     {1, 8, 0}},
    {{1, 11, 0},
     "INSERT INTO PerformanceData (id, isAnalyzed) VALUES (900000000, 1)",
     "1.10.3 -> 1.11.0",
     true},
    // A path with characters drive file systems cannot hold, as players before 1.11.2 stored it.
    {{1, 11, 2},
     "UPDATE Track SET path = '../Music/10:live?.mp3', filename = '10:live?.mp3' WHERE id = 10",
     "1.11.1 -> 1.11.2"},
    // A playlist folder with an entry, which players before 1.9.2 allowed.
    {{1, 9, 2},
     "INSERT INTO List (id, type, title, path, isFolder) VALUES (50, 1, 'Folder', 'Folder;', 1)",
     "1.9.1 -> 1.9.2",
     false,
     {1, 9, 0}},
    {{1, 9, 2},
     "INSERT INTO ListParentList (listOriginId, listOriginType, listParentId, listParentType) "
     "VALUES (50, 1, 50, 1)",
     "1.9.1 -> 1.9.2",
     false,
     {1, 9, 0}},
    {{1, 9, 2},
     "INSERT INTO ListTrackList (listId, listType, trackId, trackNumber) VALUES (50, 1, 3, 1)",
     "1.9.1 -> 1.9.2",
     false,
     {1, 9, 0}},
    // The first entry of every playlist and crate twice (a crate kept both before 1.10.3).
    {{1, 10, 3},
     "INSERT INTO ListTrackList (listId, listType, trackId, trackIdInOriginDatabase, "
     "databaseUuid, trackNumber) SELECT listId, listType, trackId, trackIdInOriginDatabase, "
     "databaseUuid, trackNumber + 100 FROM ListTrackList AS e WHERE listType IN (1, 4) AND "
     "trackNumber = (SELECT MIN(trackNumber) FROM ListTrackList AS f WHERE f.listId = e.listId "
     "AND f.listType = e.listType)",
     "1.10.2 -> 1.10.3",
     false,
     {1, 8, 0}},
};

// What the steps that rewrite data make of those rows (and of the builder's other rows): run on
// a copy of an old meta database, they give the rows a migration must leave.
const LaterAddition kRewrittenRows[] = {
    // The lists and entries of the old tables in the list tables (history entries numbered in
    // the order they were played), before the crates join them.
    {{1, 8, 0}, "CREATE TABLE List (id, type, title)", "1.7.1 -> 1.8.0"},
    {{1, 8, 0},
     "CREATE TABLE ListTrackList (id INTEGER PRIMARY KEY, listId, listType, trackId, "
     "trackIdInOriginDatabase, databaseUuid, trackNumber)",
     "1.7.1 -> 1.8.0"},
    {{1, 8, 0},
     "INSERT INTO List (id, type, title) SELECT id, 1, title FROM Playlist ORDER BY rowid",
     "1.7.1 -> 1.8.0"},
    {{1, 8, 0},
     "INSERT INTO ListTrackList (listId, listType, trackId, trackIdInOriginDatabase, databaseUuid, "
     "trackNumber) SELECT playlistId, 1, trackId, trackIdInOriginDatabase, databaseUuid, "
     "trackNumber FROM PlaylistTrackList ORDER BY rowid",
     "1.7.1 -> 1.8.0"},
    {{1, 8, 0}, "DROP TABLE PlaylistTrackList", "1.7.1 -> 1.8.0"},
    {{1, 8, 0}, "DROP TABLE Playlist", "1.7.1 -> 1.8.0"},
    {{1, 8, 0},
     "INSERT INTO List (id, type, title) SELECT id, 3, title FROM Preparelist ORDER BY rowid",
     "1.7.1 -> 1.8.0"},
    {{1, 8, 0},
     "INSERT INTO ListTrackList (listId, listType, trackId, trackIdInOriginDatabase, databaseUuid, "
     "trackNumber) SELECT playlistId, 3, trackId, trackIdInOriginDatabase, databaseUuid, "
     "trackNumber FROM PreparelistTrackList ORDER BY rowid",
     "1.7.1 -> 1.8.0"},
    {{1, 8, 0}, "DROP TABLE PreparelistTrackList", "1.7.1 -> 1.8.0"},
    {{1, 8, 0}, "DROP TABLE Preparelist", "1.7.1 -> 1.8.0"},
    {{1, 8, 0},
     "INSERT INTO List (id, type, title) SELECT id, 2, title FROM Historylist ORDER BY rowid",
     "1.7.1 -> 1.8.0"},
    {{1, 8, 0},
     "INSERT INTO ListTrackList (listId, listType, trackId, trackIdInOriginDatabase, databaseUuid, "
     "trackNumber) SELECT historylistId, 2, trackId, trackIdInOriginDatabase, databaseUuid, date - "
     "1600000000 FROM HistorylistTrackList ORDER BY rowid",
     "1.7.1 -> 1.8.0"},
    {{1, 8, 0}, "DROP TABLE HistorylistTrackList", "1.7.1 -> 1.8.0"},
    {{1, 8, 0}, "DROP TABLE Historylist", "1.7.1 -> 1.8.0"},

    // The crates as lists of kind 4 with their entries numbered from 1, appended after the lists
    // and entries there; the crate tables gone.
    {{1, 9, 0},
     "INSERT INTO List (id, type, title) SELECT id, 4, title FROM Crate ORDER BY rowid",
     "1.8.1 -> 1.9.0"},
    {{1, 9, 0},
     "INSERT INTO ListTrackList (listId, listType, trackId, trackIdInOriginDatabase, "
     "databaseUuid, trackNumber) SELECT crateId, 4, trackId, trackId, (SELECT uuid FROM "
     "Information), (SELECT COUNT(*) FROM CrateTrackList AS b WHERE b.crateId = a.crateId AND "
     "b.rowid <= a.rowid) FROM CrateTrackList AS a ORDER BY crateId, rowid",
     "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DROP TABLE Crate", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DROP TABLE CrateTrackList", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DROP TABLE CrateParentList", "1.8.1 -> 1.9.0"},
    {{1, 9, 0}, "DROP TABLE CrateHierarchy", "1.8.1 -> 1.9.0"},
    {{1, 13, 2},
     "UPDATE Track SET bpmAnalyzed = bpm WHERE bpmAnalyzed IS NULL AND bpm IS NOT NULL",
     "1.13.1 -> 1.13.2"},
    {{1, 13, 1},
     "UPDATE MetaDataInteger SET value = 2 WHERE type = 12 AND id = 5",
     "1.13.0 -> 1.13.1"},
    {{1, 11, 2},
     "UPDATE Track SET path = '../Music/10\xEF\x80\xA2live\xEF\x80\xA5.mp3', filename = "
     "'10\xEF\x80\xA2live\xEF\x80\xA5.mp3' WHERE id = 10",
     "1.11.1 -> 1.11.2"},
    {{1, 10, 3},
     "DELETE FROM ListTrackList WHERE listType = 4 AND trackNumber >= 100",
     "1.10.2 -> 1.10.3"},
    {{1, 10, 2},
     "INSERT INTO MetaDataInteger (id, type, value) SELECT id, 12, 2 FROM Track WHERE id != 5 "
     "ORDER BY id",
     "1.10.1 -> 1.10.2"},
    {{1, 9, 2}, "DELETE FROM ListTrackList WHERE listId = 50 AND listType = 1", "1.9.1 -> 1.9.2"},
    {{1, 11, 0}, "DELETE FROM MetaData WHERE id = 900000000", "1.10.3 -> 1.11.0"},
    {{1, 11, 0}, "DELETE FROM MetaDataInteger WHERE id = 900000000", "1.10.3 -> 1.11.0"},
    {{1, 11, 0}, "DELETE FROM CopiedTrack WHERE trackId = 900000000", "1.10.3 -> 1.11.0"},
    {{1, 11, 0}, "DELETE FROM ListTrackList WHERE trackId = 900000000", "1.10.3 -> 1.11.0"},
    {{1, 11, 0},
     "UPDATE List SET trackCount = (SELECT count(trackId) FROM ListTrackList WHERE "
     "ListTrackList.listId = List.id AND ListTrackList.listType = List.type)",
     "1.10.3 -> 1.11.0"},
    {{1, 11, 0}, "DELETE FROM PerformanceData WHERE id = 900000000", "1.10.3 -> 1.11.0", true},
};

std::string rowText(sqlite3_stmt* statement)
{
    std::string text;
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
        if (column)
            text += "|";
        switch (sqlite3_column_type(statement, column)) {
        case SQLITE_NULL: text += "NULL"; break;
        case SQLITE_BLOB: {
            const auto* bytes =
                static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
            const int size = sqlite3_column_bytes(statement, column);
            text += "x";
            for (int i = 0; i < size; ++i) {
                static const char kHex[] = "0123456789abcdef";
                text += kHex[bytes[i] >> 4];
                text += kHex[bytes[i] & 15];
            }
            break;
        }
        default: text += reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        }
    }
    return text;
}

std::vector<std::string> rowsOf(sqlite3* db, const std::string& sql)
{
    std::vector<std::string> rows;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return {"error: " + std::string(sqlite3_errmsg(db)) + " in " + sql};
    while (sqlite3_step(statement) == SQLITE_ROW)
        rows.push_back(rowText(statement));
    sqlite3_finalize(statement);
    return rows;
}

sqlite3* openReadOnly(const std::string& file)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    return db;
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i ? ", " : "") + std::string("\"") + names[i] + "\"";
    return text;
}

bool fail(std::string* failure, const std::string& text)
{
    if (failure)
        *failure = text;
    return false;
}

void appendLittleEndian(QByteArray& bytes, double value)
{
    char raw[8];
    qToLittleEndian(value, raw);
    bytes.append(raw, 8);
}

// Binds the performance values of every builder track as `version` stores them.
bool writePerformanceBlobs(sqlite3* db, const DatabaseVersion& version)
{
    std::vector<long long> ids;
    for (const std::string& id :
         rowsOf(db, "SELECT id FROM PerformanceData WHERE id < 900000000 ORDER BY id"))
        ids.push_back(std::stoll(id));
    sqlite3_stmt* update = nullptr;
    if (sqlite3_prepare_v2(db,
                           "UPDATE PerformanceData SET beatData = ?, loops = ?, quickCues = ? "
                           "WHERE id = ?",
                           -1, &update, nullptr) != SQLITE_OK)
        return false;
    bool written = true;
    for (long long id : ids) {
        const auto blobs = OldBlobs::ofTrack(id, version);
        for (int column = 0; column < 3; ++column) {
            const auto& blob = blobs[static_cast<std::size_t>(column)];
            if (blob)
                sqlite3_bind_blob(update, column + 1, blob->constData(), blob->size(),
                                  SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(update, column + 1);
        }
        sqlite3_bind_int64(update, 4, id);
        written = written && sqlite3_step(update) == SQLITE_DONE;
        sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    return written;
}

} // namespace

QByteArray OldBlobs::beatData(bool hasFirstBeats, qint32 sampleRate, qint64 sampleCount,
                              qint64 firstBeat1, qint64 firstBeat2, double tempo1, double tempo2)
{
    QByteArray data;
    {
        QDataStream out(&data, QIODevice::WriteOnly);
        out << hasFirstBeats << sampleRate << sampleCount;
        if (hasFirstBeats)
            out << firstBeat1 << firstBeat2;
        out << tempo1 << tempo2;
    }
    return qCompress(data, -1);
}

QByteArray OldBlobs::beatData120(double sampleRate, double sampleCount,
                                 const std::array<Anchor, 2>& grid1,
                                 const std::array<Anchor, 2>& grid2)
{
    QByteArray data;
    {
        QDataStream out(&data, QIODevice::WriteOnly);
        out << sampleRate << sampleCount << (sampleCount > 1.0);
        for (const auto* grid : {&grid2, &grid1}) {
            out << qint64(2);
            for (const Anchor& anchor : *grid) {
                QByteArray raw;
                appendLittleEndian(raw, anchor.position);
                char numbers[8];
                qToLittleEndian(anchor.beatsToNext, numbers);
                qToLittleEndian(anchor.beatIndex, numbers + 4);
                raw.append(numbers, 8);
                out.writeRawData(raw.constData(), raw.size());
            }
        }
    }
    return qCompress(data, -1);
}

QByteArray OldBlobs::loops(const std::vector<Region>& regions)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian(quint64(regions.size()), bytes.data());
    for (std::size_t r = 0; r < regions.size(); ++r) {
        const Region& region = regions[r];
        bytes.append(char(region.name.size()));
        bytes.append(region.name.data(), int(region.name.size()));
        appendLittleEndian(bytes, region.loopIn);
        appendLittleEndian(bytes, region.loopOut);
        bytes.append(char(region.inSet));
        bytes.append(char(region.outSet));
        const char colour[4] = {'\xff', char(r), char(2 * r), char(3 * r)};
        bytes.append(colour, 4);
    }
    return bytes;
}

QByteArray OldBlobs::quickCues(const std::vector<Cue>& cues, qint64 mainCue1, bool flag,
                               qint64 mainCue2, bool doubles)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << qint64(cues.size());
    for (std::size_t i = 0; i < cues.size(); ++i) {
        out << qint8(cues[i].name.size());
        out.writeRawData(cues[i].name.data(), int(cues[i].name.size()));
        if (doubles)
            out << double(cues[i].position);
        else
            out << cues[i].position;
        const char colour[4] = {'\x80', char(i), 0, '\xff'};
        out.writeRawData(colour, 4);
    }
    if (doubles)
        out << double(mainCue1) << flag << double(mainCue2);
    else
        out << mainCue1 << flag << mainCue2;
    return data;
}

std::array<std::optional<QByteArray>, 3> OldBlobs::ofTrack(long long id,
                                                           const DatabaseVersion& version)
{
    const bool beatsInSamples = !(version < DatabaseVersion(1, 1, 0));
    const bool current = !(version < DatabaseVersion(1, 2, 0));
    // Even tracks: 120 BPM from sample 0 over 10 s (every fourth track without stored first
    // beats); odd tracks: 128 BPM from sample 1000 over 10,000,000 samples. The grids are the
    // ones these give.
    const bool even = id % 2 == 0;
    const double rate = 44100.0;
    const double count = even ? 441000.0 : 10000000.0;
    const double firstBeat = even ? 0.0 : 1000.0;
    const double tempo = even ? 120.0 : 128.0;
    const std::array<Anchor, 2> grid =
        even ? std::array<Anchor, 2>{{{0.0, 20, 0}, {441000.0, 0, 20}}}
             : std::array<Anchor, 2>{{{1000.0, 484, 0}, {10006187.5, 0, 484}}};
    std::array<std::optional<QByteArray>, 3> blobs;
    // Every fifth track has no beat data, every seventh no loops.
    const bool hasBeats = id % 5 != 0;
    if (hasBeats)
        blobs[0] = current ? beatData120(rate, count, grid, grid)
                           : beatData(!even || id % 4 != 0, qint32(rate), qint64(count),
                                      qint64(firstBeat), qint64(firstBeat), tempo, tempo);
    if (id % 7 != 0) {
        // Eight regions (nine for track 3) of 4 beats every 2 beats; region 2 has only its
        // loop-in set and region 5 neither, which keeps them in beats.
        std::vector<Region> regions;
        for (int r = 0; r < (id == 3 ? 9 : 8); ++r) {
            Region region{r ? "Loop " + std::to_string(r) : std::string(), r * 2.0, r * 2.0 + 4.0,
                          r != 5, r != 2 && r != 5};
            if (beatsInSamples && hasBeats && r < 8 && region.inSet && region.outSet) {
                const double samplesPerBeat = rate * 60.0 / tempo;
                region.loopIn = firstBeat + samplesPerBeat * region.loopIn;
                region.loopOut = firstBeat + samplesPerBeat * region.loopOut;
            }
            regions.push_back(region);
        }
        blobs[1] = loops(regions);
    }
    // Track 6 has a zero-byte cue value.
    blobs[2] = id == 6 ? QByteArray()
                       : quickCues({{"Intro", 0}, {"", 441000}, {"Drop", id * 1000}}, id * 10,
                                   id % 2 != 0, 5, current);
    return blobs;
}

void PrintTo(const TableRows& rows, std::ostream* out)
{
    for (const std::string& column : rows.columns)
        *out << column << " ";
    *out << "\n";
    for (const std::string& row : rows.rows)
        *out << "  " << row << "\n";
}

std::vector<DatabaseVersion> OldLibraryBuilder::versions()
{
    return {{1, 0, 0},  {1, 1, 0},  {1, 2, 0},  {1, 3, 0},  {1, 4, 0},  {1, 5, 0},  {1, 6, 0},  {1, 7, 0},  {1, 7, 1},
            {1, 8, 0},  {1, 8, 1},  {1, 9, 0},  {1, 9, 1},  {1, 9, 2},  {1, 10, 0}, {1, 10, 1},
            {1, 10, 2}, {1, 10, 3}, {1, 11, 0}, {1, 11, 1}, {1, 11, 2}, {1, 12, 0}, {1, 13, 0},
            {1, 13, 1}, {1, 13, 2}, {1, 14, 0}, {1, 14, 1}};
}

bool OldLibraryBuilder::build(const std::shared_ptr<Librarian>& librarian,
                              const std::string& folder, const DatabaseVersion& version,
                              int trackCount, std::string* failure, bool writeTrackFiles)
{
    QDir().mkpath(QString::fromStdString(folder));
    // The track files beside the library folder.
    const QString music = QString::fromStdString(folder) + QStringLiteral("/../Music");
    QDir().mkpath(music);
    auto tracks = tabletest::seedTracks(trackCount, 11);
    for (int i = 0; i < trackCount; ++i) {
        const int number = i + 1;
        // Track 5 is an AAC file (named in capitals).
        const std::string name = std::to_string(number) + (number == 5 ? ".AAC" : ".mp3");
        tracks[static_cast<std::size_t>(i)]->path.setValue("../Music/" + name);
        tracks[static_cast<std::size_t>(i)]->filename.setValue(name);
        if (!writeTrackFiles || number % 10 == 0)
            continue;
        QFile file(music + QString::fromStdString("/" + name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(QByteArray(1000 + number, 'a')) != 1000 + number)
            return fail(failure, "cannot write the track files");
    }
    {
        std::shared_ptr<Database> database =
            Database::create(librarian->logCallback(), librarian, MainDatabase, folder);
        if (!database)
            return fail(failure, "no database");
        std::vector<std::pair<std::shared_ptr<Track>, std::shared_ptr<PerformanceData>>> batch;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            auto performance = PerformanceData::create();
            performance->isAnalyzed.setValue(i % 2 == 0);
            batch.emplace_back(tracks[i], performance);
        }
        int rc = database->insertTracksWithPerformanceData(batch, DatabaseInterruptor(), false);
        if (rc != Success)
            return fail(failure, "tracks not inserted: " + std::to_string(rc));
        const struct
        {
            int type;
            std::vector<std::string> path;
            std::size_t first;
            std::size_t count;
        } lists[] = {
            {Playlist, {"Warm up"}, 0, 5},     {Playlist, {"Peak"}, 3, 6},
            {HistoryList, {"Saturday"}, 1, 4}, {Crate, {"House"}, 0, 7},
            {Crate, {"House", "Deep"}, 2, 3},  {Crate, {"Techno"}, 5, 4},
        };
        for (const auto& entry : lists) {
            // Lists that hold tracks, none a folder.
            auto list = List::create();
            rc = librarian->getOrCreateList(entry.type, database, entry.path, false, -1, list);
            if (rc != Success)
                return fail(failure, "list not made: " + std::to_string(rc));
            std::vector<std::shared_ptr<Track>> members;
            for (std::size_t i = entry.first; i < entry.first + entry.count && i < tracks.size();
                 ++i)
                members.push_back(tracks[i]);
            rc = list->addTracks(members, -1, false, false);
            if (rc != Success)
                return fail(failure, "entries not written: " + std::to_string(rc));
        }
        const auto meta = database->getMetaDataConnection();
        const auto performance = database->getPerformanceDataConnection();
        if (!meta || !performance)
            return fail(failure, "no connection");
        for (const LaterAddition& addition : kLaterAdditions) {
            if (version < addition.addedIn &&
                (addition.performance ? performance : meta)->execute(addition.sql, {}) != Success)
                return fail(failure,
                            std::string("cannot undo step ") + addition.step + ": " + addition.sql);
        }
        if (meta->setDatabaseVersion(version) != Success ||
            performance->setDatabaseVersion(version) != Success)
            return fail(failure, "version not written");
    }
    // The old rows go in through plain connections (no foreign keys enforced, as older players
    // wrote), and nothing of the library's own stays in the old files.
    for (const bool performance : {false, true}) {
        sqlite3* db = nullptr;
        const std::string file = locations::databaseFilePath(
            folder, MainDatabase, performance ? PerformanceDataSchema : MetaDataSchema);
        bool written =
            sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
        // The performance values as the version stores them (older ones than 1.2.0 in the
        // layouts of the step that rewrites them).
        if (written && performance)
            written = writePerformanceBlobs(db, version);
        for (const LaterAddition& old : kOldRows) {
            if (written && old.performance == performance && version < old.addedIn &&
                !(version < old.since))
                written = sqlite3_exec(db, old.sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        // Older players made none of the library's own indexes.
        for (const char* own : kOwnIndexNames) {
            if (written && !performance)
                written = sqlite3_exec(db, (std::string("DROP INDEX IF EXISTS ") + own).c_str(),
                                       nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        const std::string error = written ? std::string() : sqlite3_errmsg(db);
        sqlite3_close_v2(db);
        if (!written)
            return fail(failure, "cannot write the old rows: " + error);
    }
    return true;
}

Snapshot OldLibraryBuilder::snapshot(const std::string& file)
{
    Snapshot result;
    sqlite3* db = openReadOnly(file);
    for (const std::string& table :
         rowsOf(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                    "'sqlite_%' ORDER BY name")) {
        TableRows& rows = result[table];
        rows.columns =
            rowsOf(db, "SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid");
        rows.rows =
            rowsOf(db, "SELECT " + joined(rows.columns) + " FROM \"" + table + "\" ORDER BY rowid");
    }
    sqlite3_close_v2(db);
    return result;
}

Snapshot OldLibraryBuilder::expectedAfterMigration(const std::string& file,
                                                   const DatabaseVersion& version, bool performance)
{
    const std::string copy = file + ".expected";
    QFile::remove(QString::fromStdString(copy));
    if (!QFile::copy(QString::fromStdString(file), QString::fromStdString(copy)))
        return {};
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        for (const LaterAddition& rewrite : kRewrittenRows) {
            if (version < rewrite.addedIn && rewrite.performance == performance)
                sqlite3_exec(db, rewrite.sql, nullptr, nullptr, nullptr);
        }
        // The performance values in the layouts of 1.2.0 and later.
        if (performance)
            writePerformanceBlobs(db, DatabaseVersion(1, 15, 0));
    }
    sqlite3_close_v2(db);
    Snapshot result = snapshot(copy);
    QFile::remove(QString::fromStdString(copy));
    return result;
}

Snapshot OldLibraryBuilder::snapshotLike(const std::string& file, const Snapshot& like)
{
    Snapshot result;
    sqlite3* db = openReadOnly(file);
    for (const auto& [table, old] : like) {
        TableRows& rows = result[table];
        rows.columns = old.columns;
        rows.rows =
            rowsOf(db, "SELECT " + joined(old.columns) + " FROM \"" + table + "\" ORDER BY rowid");
    }
    sqlite3_close_v2(db);
    return result;
}

std::vector<std::string> OldLibraryBuilder::schema(const std::string& file)
{
    sqlite3* db = openReadOnly(file);
    std::vector<std::string> lines;
    for (const std::string& row :
         rowsOf(db, "SELECT type || ' ' || name || ' ' || tbl_name || ' ' || IFNULL(sql, '') "
                    "FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'")) {
        const std::string type = row.substr(0, row.find(' '));
        const std::string rest = row.substr(row.find(' ') + 1);
        const std::string name = rest.substr(0, rest.find(' '));
        if (isOwnIndex(name))
            continue;
        if (type != "table") {
            lines.push_back(std::regex_replace(row, std::regex("\\s+"), " "));
            continue;
        }
        // A table by its columns (name, type, key, not null), in name order: a column added by a
        // step comes last and may carry the step's default, where a new table lists it in its
        // class's order.
        std::vector<std::string> columns =
            rowsOf(db, "SELECT name || ' ' || type || ' pk' || pk || ' nn' || \"notnull\" FROM "
                       "pragma_table_info('" +
                           name + "')");
        std::sort(columns.begin(), columns.end());
        std::string line = "table " + name + ":";
        for (const std::string& column : columns)
            line += " [" + column + "]";
        lines.push_back(line);
        for (const std::string& key :
             rowsOf(db, "SELECT \"table\" || '.' || \"to\" || ' <- ' || \"from\" || ' ' || "
                        "on_delete FROM pragma_foreign_key_list('" +
                            name + "')"))
            lines.push_back("foreign key " + name + ": " + key);
    }
    sqlite3_close_v2(db);
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::string> OldLibraryBuilder::query(const std::string& file, const std::string& sql)
{
    sqlite3* db = openReadOnly(file);
    std::vector<std::string> rows = rowsOf(db, sql);
    sqlite3_close_v2(db);
    return rows;
}

} // namespace migrationtest
