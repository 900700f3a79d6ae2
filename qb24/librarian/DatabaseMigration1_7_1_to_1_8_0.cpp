#include "librarian/DatabaseMigration1_7_1_to_1_8_0.h"

#include "librarian/DatabaseAlterationHelperSqlite.h"
#include "librarian/DatabaseMigration1_8_1_to_1_9_0.h"
#include "librarian/DatabaseMigrationManagerInterface.h"
#include "librarian/LibrarySchema.h"
#include "librarian/List.h"
#include "librarian/ListTrackList.h"

#include <functional>

namespace librarian {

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
    const std::string title = DatabaseMigration1_8_1_to_1_9_0::listNameSql("title");
    const struct
    {
        const char* lists;
        const char* entries;
        const char* listColumn;
        int kind;
    } kinds[] = {
        {"Playlist", "PlaylistTrackList", "playlistId", 1},
        {"Preparelist", "PreparelistTrackList", "playlistId", 3},
        {"Historylist", "HistorylistTrackList", "historylistId", 2},
    };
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
    for (const auto& kind : kinds) {
        parts.emplace_back([&] {
            if (!metaData->tableExists(kind.lists))
                return int(Success);
            return run("INSERT INTO List (id, type, title) SELECT id, " +
                       std::to_string(kind.kind) + ", " + title + " FROM " + kind.lists +
                       " ORDER BY rowid");
        });
        parts.emplace_back([&] {
            if (!metaData->tableExists(kind.entries))
                return int(Success);
            // Entries of tracks that no longer exist cannot go into the new table: counted.
            std::vector<long long> lost;
            int rc = readFirstColumn(*metaData,
                                     "SELECT COUNT(*) FROM " + std::string(kind.entries) +
                                         " WHERE trackId NOT IN (SELECT id FROM Track)",
                                     lost);
            if (rc != Success)
                return rc;
            if (!lost.empty() && lost.front())
                database.log<LoggingObject::Warning>()
                    << "Migration to " << toVersion().toString() << " left out " << lost.front()
                    << " entries of " << kind.lists << " of tracks that no longer exist";
            // History entries have no number: they are numbered in the order they were played.
            const std::string number =
                kind.kind == 2 ? std::string("ROW_NUMBER() OVER (PARTITION BY historylistId "
                                             "ORDER BY date, rowid)")
                               : std::string("trackNumber");
            return run("INSERT INTO ListTrackList (listId, listType, trackId, "
                       "trackIdInOriginDatabase, databaseUuid, trackNumber) SELECT " +
                       std::string(kind.listColumn) + ", " + std::to_string(kind.kind) +
                       ", trackId, trackIdInOriginDatabase, databaseUuid, " + number + " FROM " +
                       kind.entries + " WHERE trackId IN (SELECT id FROM Track) ORDER BY rowid");
        });
    }
    parts.emplace_back([&] {
        int rc = Success;
        for (const auto& kind : kinds) {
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
