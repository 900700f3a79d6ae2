// librarian::MetaData: the row class of table MetaData, which keeps the texts and flags of tracks
// as (track id, category, text) rows, one per track and category (the categories are
// librarian::MetaDataType). The track id is a key column that also refers to Track and
// cascades on delete. Objects are large (the key column embeds a default Track row); they are
// made for single operations, owned by their maker and used by one thread at a time.
#pragma once

#include "librarian/MappingClass.h"
#include "librarian/MetaDataBase.h"
#include "librarian/Track.h"
#include "librarian/Value.h"
#include "librarian/ValuePrimaryKey.h"
#include "librarian/ValuePrimaryKeyForeignKey.h"

#include <string>

namespace librarian {

class MetaData : public MappingClass<MetaData>, public MetaDataBase<MetaData>
{
public:
    static const std::string kTableName;
    static const std::string kId;
    static const std::string kType;
    static const std::string kText;

    // id 0, type NULL (generated on insert when still NULL), text an empty text; nothing changed.
    MetaData();
    MetaData(const MetaData& other) = default;
    MetaData& operator=(const MetaData& other) = default;
    ~MetaData() override;

    static const ColumnTable& columnTable();

    ValuePrimaryKeyForeignKey<long long, Track> id;
    ValuePrimaryKey<long long> type;
    Value<std::string> text;
};

} // namespace librarian
