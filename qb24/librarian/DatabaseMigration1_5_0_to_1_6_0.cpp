#include "librarian/DatabaseMigration1_5_0_to_1_6_0.h"

namespace librarian {

int DatabaseMigration1_5_0_to_1_6_0::runFirstPass(Database& database,
                                                  DatabaseInterruptor interruptor,
                                                  DatabaseMigrationManagerInterface&)
{
    return addColumns(
        database, interruptor,
        {
            {true, "Information", "currentPlayedIndiciator", ValueVariant(0), int(KindInt)},
            {false, "Information", "currentPlayedIndiciator", ValueVariant(0), int(KindInt)},
        });
}

int DatabaseMigration1_5_0_to_1_6_0::runSecondPass(Database&, DatabaseInterruptor,
                                                   DatabaseMigrationManagerInterface&)
{
    return noPass();
}

} // namespace librarian
