#include "librarian/DatabaseMigration1_13_0_to_1_13_1.h"

namespace librarian {

int DatabaseMigration1_13_0_to_1_13_1::runFirstPass(Database&, DatabaseInterruptor,
                                                    DatabaseMigrationManagerInterface&)
{
    return noPass();
}

int DatabaseMigration1_13_0_to_1_13_1::runSecondPass(Database& database,
                                                     DatabaseInterruptor interruptor,
                                                     DatabaseMigrationManagerInterface&)
{
    return runTolerantUpdate(
        database, interruptor,
        "UPDATE MetaDataInteger SET value = 2 WHERE type = 12 AND id IN (SELECT id FROM "
        "Track WHERE filename LIKE '%.aac')",
        "the AAC tracks' file type");
}

} // namespace librarian
