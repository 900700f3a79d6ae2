#include "librarian/DatabaseMigration1_14_1_to_1_15_0.h"

#include "librarian/DatabaseAlterationHelperSqlite.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/EListType.h"

namespace librarian {

int DatabaseMigration1_14_1_to_1_15_0::runFirstPass(Database& database, DatabaseInterruptor,
                                                    DatabaseMigrationManagerInterface&)
{
    const auto metaData = database.getMetaDataConnection();
    if (!metaData)
        return 46;
    return createAlterationHelper(*metaData)->addColumn("List", "isExplicitlyExported",
                                                        ValueVariant(false), int(KindBool));
}

int DatabaseMigration1_14_1_to_1_15_0::runSecondPass(Database& database, DatabaseInterruptor,
                                                     DatabaseMigrationManagerInterface&)
{
    const auto metaData = database.getMetaDataConnection();
    if (!metaData)
        return 46;
    const ValueVariant crate(static_cast<int>(Crate));
    const int rc =
        metaData->execute("UPDATE List SET isExplicitlyExported = 1 WHERE type = ?", {crate});
    if (rc != Success)
        return rc;
    return metaData->execute("UPDATE List SET isExplicitlyExported = 0 WHERE type != ?", {crate});
}

} // namespace librarian
