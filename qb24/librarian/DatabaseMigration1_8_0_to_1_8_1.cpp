#include "librarian/DatabaseMigration1_8_0_to_1_8_1.h"

#include "librarian/DatabaseAlterationHelperSqlite.h"
#include "librarian/DatabaseMigrationManagerInterface.h"
#include "librarian/LibrarySchema.h"
#include "librarian/ListTrackList.h"

namespace librarian {

int DatabaseMigration1_8_0_to_1_8_1::runFirstPass(Database& database,
                                                  DatabaseInterruptor interruptor,
                                                  DatabaseMigrationManagerInterface& manager)
{
    const auto metaData = database.getMetaDataConnection();
    if (!metaData)
        return 83;
    DatabaseInterruptorGuard guard(interruptor, metaData);
    const auto helper = std::make_shared<DatabaseAlterationHelperSqlite>(*metaData);
    const std::string old = ListTrackList::kTableName + "Old";
    int rc = Success;
    // The track-list views name the table; they are made again over the new one.
    for (const char* view : {"PlaylistTrackList", "HistorylistTrackList", "PreparelistTrackList"}) {
        if (rc == Success)
            rc = helper->dropView(view);
    }
    // The rename leaves other triggers' references to the table as they are.
    if (rc == Success)
        rc = metaData->execute("PRAGMA legacy_alter_table = ON", {});
    if (rc == Success) {
        rc = helper->renameTable(ListTrackList::kTableName, old);
        const int restored = metaData->execute("PRAGMA legacy_alter_table = OFF", {});
        if (rc == Success)
            rc = restored;
    }
    manager.addProgress(0.25f);
    // The old table's indexes keep their names; they go before the new table makes its own.
    if (rc == Success)
        rc = dropIndexesAndTriggersOf(*metaData, old);
    if (rc == Success)
        rc = MappingClassBase::createTableIfMissing<ListTrackList>(*metaData);
    manager.addProgress(0.25f);
    const std::vector<std::string> columns{
        "id",           "listId",     "listType", "trackId", "trackIdInOriginDatabase",
        "databaseUuid", "trackNumber"};
    // The new table refuses entries of tracks that no longer exist: they are left out, counted.
    std::vector<long long> lost;
    if (rc == Success)
        rc = readFirstColumn(
            *metaData,
            "SELECT COUNT(*) FROM " + old + " WHERE trackId NOT IN (SELECT id FROM Track)", lost);
    if (rc == Success)
        rc = helper->copyRows(old, ListTrackList::kTableName, columns, columns, false,
                              "WHERE trackId IN (SELECT id FROM Track) ORDER BY rowid");
    if (rc == Success && !lost.empty() && lost.front())
        database.log<LoggingObject::Warning>()
            << "Migration to " << toVersion().toString() << " left out " << lost.front()
            << " list entries of tracks that no longer exist";
    manager.addProgress(0.25f);
    if (rc == Success)
        rc = helper->dropTable(old);
    if (rc == Success)
        rc = createListViews(*metaData, false);
    manager.addProgress(0.25f);
    return rc;
}

int DatabaseMigration1_8_0_to_1_8_1::runSecondPass(Database&, DatabaseInterruptor,
                                                   DatabaseMigrationManagerInterface&)
{
    return noPass();
}

} // namespace librarian
