#include "librarian/DatabaseMigration1_7_1_to_1_8_0.h"

#include "librarian/DatabaseAlterationHelperSqlite.h"
#include "librarian/DatabaseMigration1_8_1_to_1_9_0.h"
#include "librarian/DatabaseMigrationManagerInterface.h"
#include "librarian/EListType.h"
#include "librarian/HistorylistTrackList_1_7_1.h"
#include "librarian/LibrarySchema.h"
#include "librarian/List.h"
#include "librarian/ListTrackList.h"
#include "librarian/PreparelistTrackList_1_7_1.h"

#include <functional>

namespace librarian {

namespace {

// The list kinds of 1.7.1: their tables, the list column of their entries and their new type.
struct ListKind
{
    const std::string& lists;
    const std::string& entries;
    const std::string& listColumn;
    int type;
};

const ListKind kKinds[] = {
    {Playlist_1_7_1::kTableName, PlaylistTrackList_1_7_1::kTableName,
     PlaylistTrackList_1_7_1::kPlaylistId, int(EListType::Playlist)},
    {Preparelist_1_7_1::kTableName, PreparelistTrackList_1_7_1::kTableName,
     PlaylistTrackList_1_7_1::kPlaylistId, int(EListType::PrepareList)},
    {Historylist_1_7_1::kTableName, HistorylistTrackList_1_7_1::kTableName,
     HistorylistTrackList_1_7_1::kHistorylistId, int(EListType::HistoryList)},
};

} // namespace

int DatabaseMigration1_7_1_to_1_8_0::copyLists(DatabaseConnectionInterface& connection, int index)
{
    const ListKind& kind = kKinds[index];
    if (!connection.tableExists(kind.lists))
        return Success;
    return connection.execute("INSERT INTO List (id, type, title) SELECT id, " +
                                  std::to_string(kind.type) + ", " +
                                  DatabaseMigration1_8_1_to_1_9_0::listNameSql("title") + " FROM " +
                                  kind.lists + " ORDER BY rowid",
                              {});
}

int DatabaseMigration1_7_1_to_1_8_0::copyListTracks(DatabaseConnectionInterface& connection,
                                                    int index)
{
    const ListKind& kind = kKinds[index];
    if (!connection.tableExists(kind.entries))
        return Success;
    // Entries of tracks that no longer exist cannot go into the new table: counted.
    std::vector<long long> lost;
    int rc = readFirstColumn(connection,
                             "SELECT COUNT(*) FROM " + kind.entries +
                                 " WHERE trackId NOT IN (SELECT id FROM Track)",
                             lost);
    if (rc != Success)
        return rc;
    if (!lost.empty() && lost.front()) {
        if (const std::shared_ptr<Database> database = connection.getDatabase())
            database->log<LoggingObject::Warning>()
                << "Migration to " << toVersion().toString() << " left out " << lost.front()
                << " entries of " << kind.lists << " of tracks that no longer exist";
    }
    // History entries have no number: they are numbered in the order they were played.
    const std::string number =
        kind.type == int(EListType::HistoryList)
            ? "ROW_NUMBER() OVER (PARTITION BY " + kind.listColumn + " ORDER BY date, rowid)"
            : std::string("trackNumber");
    return connection.execute("INSERT INTO ListTrackList (listId, listType, trackId, "
                              "trackIdInOriginDatabase, databaseUuid, trackNumber) SELECT " +
                                  kind.listColumn + ", " + std::to_string(kind.type) +
                                  ", trackId, trackIdInOriginDatabase, databaseUuid, " + number +
                                  " FROM " + kind.entries +
                                  " WHERE trackId IN (SELECT id FROM Track) ORDER BY rowid",
                              {});
}

int DatabaseMigration1_7_1_to_1_8_0::copyPlaylists(DatabaseConnectionInterface& connection)
{
    return copyLists(connection, 0);
}

int DatabaseMigration1_7_1_to_1_8_0::copyPlaylistTracks(DatabaseConnectionInterface& connection)
{
    return copyListTracks(connection, 0);
}

int DatabaseMigration1_7_1_to_1_8_0::copyPreparelists(DatabaseConnectionInterface& connection)
{
    return copyLists(connection, 1);
}

int DatabaseMigration1_7_1_to_1_8_0::copyPreparelistTracks(DatabaseConnectionInterface& connection)
{
    return copyListTracks(connection, 1);
}

int DatabaseMigration1_7_1_to_1_8_0::copyHistorylists(DatabaseConnectionInterface& connection)
{
    return copyLists(connection, 2);
}

int DatabaseMigration1_7_1_to_1_8_0::copyHistorylistTracks(DatabaseConnectionInterface& connection)
{
    return copyListTracks(connection, 2);
}

int DatabaseMigration1_7_1_to_1_8_0::runFirstPass(Database& database,
                                                  DatabaseInterruptor interruptor,
                                                  DatabaseMigrationManagerInterface& manager)
{
    const auto metaData = database.getMetaDataConnection();
    if (!metaData)
        return kNoMetaDataConnection;
    DatabaseInterruptorGuard guard(interruptor, metaData);
    const auto helper = std::make_shared<DatabaseAlterationHelperSqlite>(*metaData);
    const auto run = [&](const std::string& sql) { return metaData->execute(sql, {}); };
    std::vector<std::function<int()>> parts;
    // The list table as it stood until crates joined it: the current definitions of its id, type
    // and title.
    parts.emplace_back([&] {
        if (metaData->tableOrViewExists(List::kTableName))
            return int(Success);
        List row;
        std::vector<ColumnDescription> columns;
        for (const ColumnDescription& column : row.columnDescriptions(*metaData)) {
            if (column.name == List::kId || column.name == List::kType ||
                column.name == List::kTitle)
                columns.push_back(column);
        }
        int rc = metaData->createTable(List::kTableName, columns);
        return rc == Success ? MappingClassBase::createTableIfMissing<ListTrackList>(*metaData)
                             : rc;
    });
    for (int (DatabaseMigration1_7_1_to_1_8_0::*copy)(DatabaseConnectionInterface&) :
         {&DatabaseMigration1_7_1_to_1_8_0::copyPlaylists,
          &DatabaseMigration1_7_1_to_1_8_0::copyPlaylistTracks,
          &DatabaseMigration1_7_1_to_1_8_0::copyPreparelists,
          &DatabaseMigration1_7_1_to_1_8_0::copyPreparelistTracks,
          &DatabaseMigration1_7_1_to_1_8_0::copyHistorylists,
          &DatabaseMigration1_7_1_to_1_8_0::copyHistorylistTracks})
        parts.emplace_back([this, copy, &metaData] { return (this->*copy)(*metaData); });
    parts.emplace_back([&] {
        int rc = Success;
        for (const ListKind& kind : kKinds) {
            if (rc == Success)
                rc = helper->dropTable(kind.entries);
            if (rc == Success)
                rc = helper->dropTable(kind.lists);
        }
        return rc;
    });
    parts.emplace_back([&] { return createListViews(*metaData, false); });

    return runInParts(manager, parts);
}

int DatabaseMigration1_7_1_to_1_8_0::runSecondPass(Database&, DatabaseInterruptor,
                                                   DatabaseMigrationManagerInterface&)
{
    return noPass();
}

} // namespace librarian
