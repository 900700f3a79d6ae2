#include "librarian/DatabaseMigration1_10_2_to_1_10_3.h"

namespace librarian {

int DatabaseMigration1_10_2_to_1_10_3::runFirstPass(Database&, DatabaseInterruptor,
                                                    DatabaseMigrationManagerInterface&)
{
    return noPass();
}

int DatabaseMigration1_10_2_to_1_10_3::runSecondPass(Database& database,
                                                     DatabaseInterruptor interruptor,
                                                     DatabaseMigrationManagerInterface&)
{
    return runStatements(
        database, interruptor,
        {"DELETE FROM ListTrackList WHERE listType = 4 AND id NOT IN (SELECT MIN(id) FROM "
         "ListTrackList WHERE listType = 4 GROUP BY listId,trackId)",
         "UPDATE List SET trackCount = (SELECT count(trackId) FROM ListTrackList WHERE "
         "ListTrackList.listId = List.id AND ListTrackList.listType = List.type) WHERE type = 4"});
}

} // namespace librarian
