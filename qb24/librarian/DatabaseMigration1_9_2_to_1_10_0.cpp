#include "librarian/DatabaseMigration1_9_2_to_1_10_0.h"

#include "librarian/DatabaseAlterationHelperSqlite.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DatabaseMigrationManagerInterface.h"
#include "librarian/EErrorCode.h"

#include <functional>

namespace librarian {

int DatabaseMigration1_9_2_to_1_10_0::runFirstPass(Database&, DatabaseInterruptor,
                                                   DatabaseMigrationManagerInterface&)
{
    return noPass();
}

int DatabaseMigration1_9_2_to_1_10_0::runSecondPass(Database& database,
                                                    DatabaseInterruptor interruptor,
                                                    DatabaseMigrationManagerInterface& manager)
{
    const auto metaData = database.getMetaDataConnection();
    if (!metaData)
        return kNoMetaDataConnection;
    DatabaseInterruptorGuard guard(interruptor, metaData);
    const auto run = [&](const std::string& sql) { return metaData->execute(sql, {}); };
    const std::vector<std::function<int()>> parts = {
        // Typed INTEGER, as a new library's column is.
        [&] {
            return createAlterationHelper(*metaData)->addColumn("List", "trackCount",
                                                                ValueVariant(0), int(KindInt));
        },
        [&] {
            return run("UPDATE List SET trackCount = (SELECT count(trackId) FROM ListTrackList "
                       "WHERE ListTrackList.listId = List.id AND ListTrackList.listType = "
                       "List.type)");
        },
        [&] {
            return run("CREATE TRIGGER IF NOT EXISTS trigger_track_added_to_ListTrackList AFTER "
                       "INSERT ON ListTrackList FOR EACH ROW BEGIN UPDATE List SET trackCount = "
                       "trackCount + 1 WHERE id = NEW.listId AND type = NEW.listType; END");
        },
        [&] {
            return run("CREATE TRIGGER IF NOT EXISTS trigger_track_removed_from_ListTrackList "
                       "AFTER DELETE ON ListTrackList FOR EACH ROW BEGIN UPDATE List SET "
                       "trackCount = trackCount - 1 WHERE id = OLD.listId AND type = "
                       "OLD.listType; END");
        },
    };
    return runInParts(manager, parts);
}

} // namespace librarian
