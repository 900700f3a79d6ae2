#include "librarian/DatabaseMigration1_9_2_to_1_10_0.h"

#include "librarian/DatabaseAlterationHelperSqlite.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DatabaseMigrationManagerInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/List.h"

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
        [&] { return List::createEntryCountTriggers(*metaData); },
    };
    return runInParts(manager, parts);
}

} // namespace librarian
