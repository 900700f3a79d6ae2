#include "librarian/DatabaseMigration1_12_0_to_1_13_0.h"

#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/LibrarySchema.h"

namespace librarian {

int DatabaseMigration1_12_0_to_1_13_0::runFirstPass(Database& database, DatabaseInterruptor,
                                                    DatabaseMigrationManagerInterface&)
{
    const auto metaData = database.getMetaDataConnection();
    if (!metaData)
        return kNoMetaDataConnection;
    return createInternalDatabaseTable(*metaData);
}

int DatabaseMigration1_12_0_to_1_13_0::runSecondPass(Database&, DatabaseInterruptor,
                                                     DatabaseMigrationManagerInterface&)
{
    return noPass();
}

} // namespace librarian
