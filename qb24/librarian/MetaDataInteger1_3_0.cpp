#include "librarian/MetaDataInteger1_3_0.h"

namespace librarian {

const std::string MetaDataInteger1_3_0::kTableName = "MetaDataInteger";
const std::string MetaDataInteger1_3_0::kId = "id";
const std::string MetaDataInteger1_3_0::kType = "type";
const std::string MetaDataInteger1_3_0::kValue = "value";

MetaDataInteger1_3_0::MetaDataInteger1_3_0()
    : id(kTableName, kId, ForeignKeyCascade, ForeignKeyNoAction),
      type(kTableName, kType, true, false, false), value(kTableName, kValue, true, false)
{
    clearModifiedFlags();
}

MetaDataInteger1_3_0::~MetaDataInteger1_3_0() = default;

const MetaDataInteger1_3_0::ColumnTable& MetaDataInteger1_3_0::columnTable()
{
    static const ColumnTable table = {
        [](MetaDataInteger1_3_0& r) -> ValueBase& { return r.id; },
        [](MetaDataInteger1_3_0& r) -> ValueBase& { return r.type; },
        [](MetaDataInteger1_3_0& r) -> ValueBase& { return r.value; },
    };
    return table;
}

} // namespace librarian
