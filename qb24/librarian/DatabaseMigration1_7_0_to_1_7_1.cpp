#include "librarian/DatabaseMigration1_7_0_to_1_7_1.h"

namespace librarian {

int DatabaseMigration1_7_0_to_1_7_1::runFirstPass(Database& database,
                                                  DatabaseInterruptor interruptor,
                                                  DatabaseMigrationManagerInterface&)
{
    return addColumns(database, interruptor,
                      {
                          {false, "Track", "pdbImportKey", ValueVariant(0), int(KindInt)},
                      });
}

int DatabaseMigration1_7_0_to_1_7_1::runSecondPass(Database&, DatabaseInterruptor,
                                                   DatabaseMigrationManagerInterface&)
{
    return noPass();
}

} // namespace librarian
