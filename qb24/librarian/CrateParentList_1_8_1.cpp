#include "librarian/CrateParentList_1_8_1.h"

namespace librarian {

const std::string CrateParentList_1_8_1::kTableName = "CrateParentList";
const std::string CrateParentList_1_8_1::kCrateOriginId = "crateOriginId";
const std::string CrateParentList_1_8_1::kCrateParentId = "crateParentId";

CrateParentList_1_8_1::CrateParentList_1_8_1()
    : crateOriginId(kTableName, kCrateOriginId, "Crate", "id", ForeignKeyCascade,
                    ForeignKeyNoAction),
      crateParentId(kTableName, kCrateParentId, "Crate", "id", ForeignKeyCascade,
                    ForeignKeyNoAction)
{
    clearModifiedFlags();
}

CrateParentList_1_8_1::~CrateParentList_1_8_1() = default;

const CrateParentList_1_8_1::ColumnTable& CrateParentList_1_8_1::columnTable()
{
    static const ColumnTable table = {
        [](CrateParentList_1_8_1& r) -> ValueBase& { return r.crateOriginId; },
        [](CrateParentList_1_8_1& r) -> ValueBase& { return r.crateParentId; },
    };
    return table;
}

int CrateParentList_1_8_1::insert(DatabaseConnectionInterface& connection)
{
    return insertUnlessStored(connection, {&crateOriginId, &crateParentId});
}

} // namespace librarian
