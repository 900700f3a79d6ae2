#include "librarian/DatabaseMigrationSteps.h"

#include "librarian/DatabaseMigration1_0_0_to_1_1_0.h"
#include "librarian/DatabaseMigration1_1_0_to_1_2_0.h"
#include "librarian/DatabaseMigration1_2_0_to_1_3_0.h"
#include "librarian/DatabaseMigration1_3_0_to_1_4_0.h"
#include "librarian/DatabaseMigration1_4_0_to_1_5_0.h"
#include "librarian/DatabaseMigration1_5_0_to_1_6_0.h"
#include "librarian/DatabaseMigration1_6_0_to_1_7_0.h"
#include "librarian/DatabaseMigration1_7_0_to_1_7_1.h"
#include "librarian/DatabaseMigration1_7_1_to_1_8_0.h"
#include "librarian/DatabaseMigration1_8_0_to_1_8_1.h"
#include "librarian/DatabaseMigration1_8_1_to_1_9_0.h"
#include "librarian/DatabaseMigration1_9_0_to_1_9_1.h"
#include "librarian/DatabaseMigration1_9_1_to_1_9_2.h"
#include "librarian/DatabaseMigration1_9_2_to_1_10_0.h"
#include "librarian/DatabaseMigration1_10_0_to_1_10_1.h"
#include "librarian/DatabaseMigration1_10_1_to_1_10_2.h"
#include "librarian/DatabaseMigration1_10_2_to_1_10_3.h"
#include "librarian/DatabaseMigration1_10_3_to_1_11_0.h"
#include "librarian/DatabaseMigration1_11_0_to_1_11_1.h"
#include "librarian/DatabaseMigration1_11_1_to_1_11_2.h"
#include "librarian/DatabaseMigration1_11_2_to_1_12_0.h"
#include "librarian/DatabaseMigration1_12_0_to_1_13_0.h"
#include "librarian/DatabaseMigration1_13_0_to_1_13_1.h"
#include "librarian/DatabaseMigration1_13_1_to_1_13_2.h"
#include "librarian/DatabaseMigration1_13_2_to_1_14_0.h"
#include "librarian/DatabaseMigration1_14_0_to_1_14_1.h"
#include "librarian/DatabaseMigration1_14_1_to_1_15_0.h"

namespace librarian {

std::vector<std::shared_ptr<DatabaseMigrationBase>> createBuiltInMigrationSteps()
{
    return {
        std::make_shared<DatabaseMigration1_2_0_to_1_3_0>(),
        std::make_shared<DatabaseMigration1_3_0_to_1_4_0>(),
        std::make_shared<DatabaseMigration1_4_0_to_1_5_0>(),
        std::make_shared<DatabaseMigration1_5_0_to_1_6_0>(),
        std::make_shared<DatabaseMigration1_6_0_to_1_7_0>(),
        std::make_shared<DatabaseMigration1_7_0_to_1_7_1>(),
        std::make_shared<DatabaseMigration1_7_1_to_1_8_0>(),
        std::make_shared<DatabaseMigration1_8_0_to_1_8_1>(),
        std::make_shared<DatabaseMigration1_8_1_to_1_9_0>(),
        std::make_shared<DatabaseMigration1_9_0_to_1_9_1>(),
        std::make_shared<DatabaseMigration1_9_1_to_1_9_2>(),
        std::make_shared<DatabaseMigration1_9_2_to_1_10_0>(),
        std::make_shared<DatabaseMigration1_10_0_to_1_10_1>(),
        std::make_shared<DatabaseMigration1_10_1_to_1_10_2>(),
        std::make_shared<DatabaseMigration1_10_2_to_1_10_3>(),
        std::make_shared<DatabaseMigration1_10_3_to_1_11_0>(),
        std::make_shared<DatabaseMigration1_11_0_to_1_11_1>(),
        std::make_shared<DatabaseMigration1_11_1_to_1_11_2>(),
        std::make_shared<DatabaseMigration1_11_2_to_1_12_0>(),
        std::make_shared<DatabaseMigration1_12_0_to_1_13_0>(),
        std::make_shared<DatabaseMigration1_13_0_to_1_13_1>(),
        std::make_shared<DatabaseMigration1_13_1_to_1_13_2>(),
        std::make_shared<DatabaseMigration1_13_2_to_1_14_0>(),
        std::make_shared<DatabaseMigration1_14_0_to_1_14_1>(),
        std::make_shared<DatabaseMigration1_14_1_to_1_15_0>(),
    };
}

std::vector<std::shared_ptr<DatabaseMigrationBase>> createPerformanceDataMigrationSteps()
{
    return {
        std::make_shared<DatabaseMigration1_0_0_to_1_1_0>(),
        std::make_shared<DatabaseMigration1_1_0_to_1_2_0>(),
    };
}

} // namespace librarian
