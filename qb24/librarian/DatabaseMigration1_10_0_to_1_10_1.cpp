#include "librarian/DatabaseMigration1_10_0_to_1_10_1.h"

#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/List.h"

namespace librarian {

int DatabaseMigration1_10_0_to_1_10_1::runFirstPass(Database&, DatabaseInterruptor,
                                                    DatabaseMigrationManagerInterface&)
{
    return noPass();
}

int DatabaseMigration1_10_0_to_1_10_1::runSecondPass(Database& database,
                                                     DatabaseInterruptor interruptor,
                                                     DatabaseMigrationManagerInterface&)
{
    const auto metaData = database.getMetaDataConnection();
    if (!metaData)
        return kNoMetaDataConnection;
    DatabaseInterruptorGuard guard(interruptor, metaData);
    return List::createTrackCountTrigger(*metaData);
}

} // namespace librarian
