#include "librarian/DatabaseMigration1_14_0_to_1_14_1.h"

#include "librarian/DatabaseAlterationHelperSqlite.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"

namespace librarian {

int DatabaseMigration1_14_0_to_1_14_1::runFirstPass(Database& database,
                                                    DatabaseInterruptor interruptor,
                                                    DatabaseMigrationManagerInterface&)
{
    const auto metaData = database.getMetaDataConnection();
    if (!metaData)
        return 47;
    DatabaseInterruptorGuard guard(interruptor, metaData);
    // The column is typed TEXT, as a new library's is, and indexed when it was added here.
    return addIndexedColumn(*metaData, "Track", "uri", int(KindText), ValueVariant(NullValue()));
}

int DatabaseMigration1_14_0_to_1_14_1::runSecondPass(Database&, DatabaseInterruptor,
                                                     DatabaseMigrationManagerInterface&)
{
    return noPass();
}

} // namespace librarian
