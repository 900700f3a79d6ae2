#include "librarian/DatabaseMigrationSteps.h"

#include "librarian/DatabaseMigration1_13_2_to_1_14_0.h"
#include "librarian/DatabaseMigration1_14_0_to_1_14_1.h"
#include "librarian/DatabaseMigration1_14_1_to_1_15_0.h"

namespace librarian {

std::vector<std::shared_ptr<DatabaseMigrationBase>> createBuiltInMigrationSteps()
{
    return {
        std::make_shared<DatabaseMigration1_13_2_to_1_14_0>(),
        std::make_shared<DatabaseMigration1_14_0_to_1_14_1>(),
        std::make_shared<DatabaseMigration1_14_1_to_1_15_0>(),
    };
}

} // namespace librarian
