#include "librarian/DatabaseMigration1_9_1_to_1_9_2.h"

namespace librarian {

int DatabaseMigration1_9_1_to_1_9_2::runFirstPass(Database&, DatabaseInterruptor,
                                                  DatabaseMigrationManagerInterface&)
{
    return noPass();
}

int DatabaseMigration1_9_1_to_1_9_2::runSecondPass(Database& database,
                                                   DatabaseInterruptor interruptor,
                                                   DatabaseMigrationManagerInterface&)
{
    return runStatements(database, interruptor,
                         {"DELETE FROM ListTrackList WHERE (listId, listType) IN (SELECT id, type "
                          "FROM List WHERE isFolder = 1)"});
}

} // namespace librarian
