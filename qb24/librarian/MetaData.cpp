#include "librarian/MetaData.h"

namespace librarian {

const std::string MetaData::kTableName = "MetaData";
const std::string MetaData::kId = "id";
const std::string MetaData::kType = "type";
const std::string MetaData::kText = "text";

MetaData::MetaData()
    : id(kTableName, kId, ForeignKeyCascade, ForeignKeyNoAction),
      type(kTableName, kType, true, false, false), text(kTableName, kText, true, false)
{
    clearModifiedFlags();
}

MetaData::~MetaData() = default;

const MetaData::ColumnTable& MetaData::columnTable()
{
    static const ColumnTable table = {
        [](MetaData& r) -> ValueBase& { return r.id; },
        [](MetaData& r) -> ValueBase& { return r.type; },
        [](MetaData& r) -> ValueBase& { return r.text; },
    };
    return table;
}

} // namespace librarian
