// librarian::MetaDataInteger: the row class of table MetaDataInteger, which keeps the numbers,
// dates, times and flags of tracks as (track id, category, value) rows, one per track and category
// (the categories are librarian::MetaDataIntegerType). The track id is a key column that also
// refers to Track and cascades on delete. Objects are large (the key column embeds a default Track
// row); they are made for single operations, owned by their maker and used by one thread at a time.
#pragma once

#include "librarian/MappingClass.h"
#include "librarian/MetaDataBase.h"
#include "librarian/Track.h"
#include "librarian/Value.h"
#include "librarian/ValuePrimaryKey.h"
#include "librarian/ValuePrimaryKeyForeignKey.h"

#include <string>

namespace librarian {

class MetaDataInteger : public MappingClass<MetaDataInteger>, public MetaDataBase<MetaDataInteger>
{
public:
    static const std::string kTableName;
    static const std::string kId;
    static const std::string kType;
    static const std::string kValue;

    // id 0, type NULL (generated on insert when still NULL), value 0; nothing changed.
    MetaDataInteger();
    MetaDataInteger(const MetaDataInteger& other) = default;
    MetaDataInteger& operator=(const MetaDataInteger& other) = default;
    ~MetaDataInteger() override;

    static const ColumnTable& columnTable();

    ValuePrimaryKeyForeignKey<long long, Track> id;
    ValuePrimaryKey<long long> type;
    Value<long long> value;
};

} // namespace librarian
