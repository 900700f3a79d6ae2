#include "librarian/DatabaseMigration1_10_3_to_1_11_0.h"

#include "librarian/CopiedTrack.h"
#include "librarian/DatabaseAlterationHelperSqlite.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DatabaseMigrationManagerInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/LibrarySchema.h"
#include "librarian/List.h"
#include "librarian/ListTrackList.h"
#include "librarian/MetaData.h"
#include "librarian/MetaDataInteger.h"
#include "librarian/StatementInterface.h"
#include "librarian/Track.h"

#include <functional>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace librarian {

namespace {

// One rebuilt table: its name, how it is made and indexed, which rows are kept.
struct RebuiltTable
{
    std::string name;
    std::function<int(DatabaseConnectionInterface&)> create;
    std::function<int(DatabaseConnectionInterface&)> index;
    std::string keep;
};

template <typename Row>
RebuiltTable rebuilt(const std::string& keep)
{
    return {Row::kTableName,
            [](DatabaseConnectionInterface& c) {
                return MappingClassBase::createTableIfMissing<Row>(c);
            },
            [](DatabaseConnectionInterface& c) {
                Row row;
                return c.createIndices(row.columnDescriptions(c));
            },
            keep};
}

const char* const kListViews[] = {
    "Crate",          "Historylist",          "Playlist",          "Preparelist",
    "CrateTrackList", "HistorylistTrackList", "PlaylistTrackList", "PreparelistTrackList"};

} // namespace

std::string DatabaseMigration1_10_3_to_1_11_0::temporaryName(const std::string& table)
{
    return "_10_3_10_4_" + table + "old";
}

int DatabaseMigration1_10_3_to_1_11_0::runFirstPass(Database&, DatabaseInterruptor,
                                                    DatabaseMigrationManagerInterface&)
{
    return noPass();
}

int DatabaseMigration1_10_3_to_1_11_0::runSecondPass(Database& database,
                                                     DatabaseInterruptor interruptor,
                                                     DatabaseMigrationManagerInterface& manager)
{
    const auto metaData = database.getMetaDataConnection();
    const auto performance = database.getPerformanceDataConnection();
    if (!metaData)
        return kNoMetaDataConnection;
    if (!performance)
        return 47;
    DatabaseInterruptorGuard guard(interruptor, metaData);
    const auto helper = createAlterationHelper(*metaData);
    const float increment = 1.0f / 18;
    // Rows are copied in their table's order.
    const std::string tracksKept = "WHERE id IN (SELECT id FROM Track)";
    const std::string entriesKept = "WHERE trackId IN (SELECT id FROM Track)";
    const std::vector<RebuiltTable> tables = {
        rebuilt<Track>(""),
        rebuilt<MetaData>(tracksKept),
        rebuilt<MetaDataInteger>(tracksKept),
        rebuilt<CopiedTrack>(entriesKept),
        rebuilt<ListTrackList>(entriesKept),
    };

    int rc = Success;
    for (const char* view : kListViews) {
        if ((rc = helper->dropView(view)) != Success)
            return rc;
    }
    // A rename leaves the references to the table in other triggers as they are (they name the
    // rebuilt table afterwards); the setting is the connection's and is put back below.
    if ((rc = metaData->execute("PRAGMA legacy_alter_table = ON", {})) != Success)
        return rc;
    for (const RebuiltTable& table : tables) {
        if ((rc = helper->renameTable(table.name, temporaryName(table.name))) != Success)
            break;
    }
    const int restored = metaData->execute("PRAGMA legacy_alter_table = OFF", {});
    if (rc == Success)
        rc = restored;
    if (rc != Success)
        return rc;
    manager.addProgress(increment);

    for (const RebuiltTable& table : tables) {
        const std::string old = temporaryName(table.name);
        rc = table.create(*metaData);
        if (rc == Success)
            rc = copyKeptRows(database, *metaData, old, table.name, table.keep);
        if (rc != Success)
            return rc;
        manager.addProgress(increment);
    }
    // The old tables go without their triggers: dropping a table deletes its rows first, and an
    // old delete trigger would act on the rebuilt tables.
    for (auto table = tables.rbegin(); table != tables.rend(); ++table) {
        const std::string old = temporaryName(table->name);
        rc = dropIndexesAndTriggersOf(*metaData, old);
        if (rc == Success)
            rc = helper->dropTable(old);
        if (rc != Success)
            return rc;
    }
    manager.addProgress(increment);
    for (const RebuiltTable& table : tables) {
        if ((rc = table.index(*metaData)) != Success)
            return rc;
        manager.addProgress(increment);
    }
    // The list views of the current schema and the list table's after-insert trigger.
    if ((rc = createListViews(*metaData)) != Success)
        return rc;
    manager.addProgress(increment);
    // The list order trigger comes with the ordering column (1.12.0).
    if ((rc = List::createTrackCountTrigger(*metaData)) != Success)
        return rc;
    manager.addProgress(2 * increment);
    rc = metaData->execute(
        "UPDATE List SET trackCount = (SELECT count(trackId) FROM ListTrackList WHERE "
        "ListTrackList.listId = List.id AND ListTrackList.listType = List.type)",
        {});
    // From the exact counts on, the entry triggers keep them.
    if (rc == Success)
        rc = List::createEntryCountTriggers(*metaData);
    if (rc != Success)
        return rc;

    // Performance data of tracks that no longer exist.
    manager.addProgress(increment);
    std::vector<long long> trackIds;
    std::vector<long long> performanceIds;
    if ((rc = readFirstColumn(*metaData, "SELECT id FROM Track", trackIds)) != Success ||
        (rc = readFirstColumn(*performance, "SELECT id FROM PerformanceData", performanceIds)) !=
            Success)
        return rc;
    const std::unordered_set<long long> tracks(trackIds.begin(), trackIds.end());
    manager.addProgress(increment);
    long long removed = 0;
    for (const long long id : performanceIds) {
        if (tracks.count(id))
            continue;
        rc = performance->execute("DELETE FROM PerformanceData WHERE id = ?",
                                  {ValueVariant(std::in_place_type<long long>, id)});
        if (rc != Success)
            return rc;
        ++removed;
    }
    if (removed)
        database.log<LoggingObject::Info>()
            << "Migration to " << toVersion().toString() << " removed the performance data of "
            << removed << " tracks that no longer exist";
    manager.addProgress(increment);
    return Success;
}

} // namespace librarian
