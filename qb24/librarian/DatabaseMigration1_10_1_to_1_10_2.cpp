#include "librarian/DatabaseMigration1_10_1_to_1_10_2.h"

namespace librarian {

int DatabaseMigration1_10_1_to_1_10_2::runFirstPass(Database&, DatabaseInterruptor,
                                                    DatabaseMigrationManagerInterface&)
{
    return noPass();
}

int DatabaseMigration1_10_1_to_1_10_2::runSecondPass(Database& database,
                                                     DatabaseInterruptor interruptor,
                                                     DatabaseMigrationManagerInterface&)
{
    return runStatements(
        database, interruptor,
        {"INSERT INTO MetaDataInteger ( id, type, value ) SELECT id, 12, 2 FROM "
         "Track WHERE NOT EXISTS (SELECT 1 FROM MetaDataInteger WHERE "
         "MetaDataInteger.id = Track.id AND MetaDataInteger.type = 12) ORDER BY id"});
}

} // namespace librarian
