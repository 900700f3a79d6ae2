#include "librarian/MetaDataInteger.h"

namespace librarian {

const std::string MetaDataInteger::kTableName = "MetaDataInteger";
const std::string MetaDataInteger::kId = "id";
const std::string MetaDataInteger::kType = "type";
const std::string MetaDataInteger::kValue = "value";

MetaDataInteger::MetaDataInteger()
    : id(kTableName, kId, ForeignKeyCascade, ForeignKeyNoAction),
      type(kTableName, kType, true, false, false), value(kTableName, kValue, true, false)
{
    clearModifiedFlags();
}

MetaDataInteger::~MetaDataInteger() = default;

const MetaDataInteger::ColumnTable& MetaDataInteger::columnTable()
{
    static const ColumnTable table = {
        [](MetaDataInteger& r) -> ValueBase& { return r.id; },
        [](MetaDataInteger& r) -> ValueBase& { return r.type; },
        [](MetaDataInteger& r) -> ValueBase& { return r.value; },
    };
    return table;
}

} // namespace librarian
