#include "librarian/MetaData1_3_0.h"

namespace librarian {

const std::string MetaData1_3_0::kTableName = "MetaData";
const std::string MetaData1_3_0::kId = "id";
const std::string MetaData1_3_0::kType = "type";
const std::string MetaData1_3_0::kText = "text";

MetaData1_3_0::MetaData1_3_0()
    : id(kTableName, kId, ForeignKeyCascade, ForeignKeyNoAction),
      type(kTableName, kType, true, false, false), text(kTableName, kText, true, false)
{
    clearModifiedFlags();
}

MetaData1_3_0::~MetaData1_3_0() = default;

const MetaData1_3_0::ColumnTable& MetaData1_3_0::columnTable()
{
    static const ColumnTable table = {
        [](MetaData1_3_0& r) -> ValueBase& { return r.id; },
        [](MetaData1_3_0& r) -> ValueBase& { return r.type; },
        [](MetaData1_3_0& r) -> ValueBase& { return r.text; },
    };
    return table;
}

} // namespace librarian
