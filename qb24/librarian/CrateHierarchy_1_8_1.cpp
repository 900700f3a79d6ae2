#include "librarian/CrateHierarchy_1_8_1.h"

namespace librarian {

const std::string CrateHierarchy_1_8_1::kTableName = "CrateHierarchy";
const std::string CrateHierarchy_1_8_1::kCrateId = "crateId";
const std::string CrateHierarchy_1_8_1::kCrateIdChild = "crateIdChild";

CrateHierarchy_1_8_1::CrateHierarchy_1_8_1()
    : crateId(kTableName, kCrateId, "Crate", "id", ForeignKeyCascade, ForeignKeyNoAction),
      crateIdChild(kTableName, kCrateIdChild, "Crate", "id", ForeignKeyCascade, ForeignKeyNoAction)
{
    clearModifiedFlags();
}

CrateHierarchy_1_8_1::~CrateHierarchy_1_8_1() = default;

const CrateHierarchy_1_8_1::ColumnTable& CrateHierarchy_1_8_1::columnTable()
{
    static const ColumnTable table = {
        [](CrateHierarchy_1_8_1& r) -> ValueBase& { return r.crateId; },
        [](CrateHierarchy_1_8_1& r) -> ValueBase& { return r.crateIdChild; },
    };
    return table;
}

int CrateHierarchy_1_8_1::insert(DatabaseConnectionInterface& connection)
{
    return insertUnlessStored(connection, {&crateId, &crateIdChild});
}

} // namespace librarian
