// librarian::MetaData1_3_0: the table MetaData as schema 1.3.0 made it: (track id, category, text),
// keyed by the first two, every column indexed. The step to 1.3.0 rebuilds the table from it. A
// plain row object used by one thread at a time.
#pragma once

#include "librarian/MappingClass.h"
#include "librarian/Track.h"
#include "librarian/Value.h"
#include "librarian/ValuePrimaryKey.h"
#include "librarian/ValuePrimaryKeyForeignKey.h"

#include <string>

namespace librarian {

class MetaData1_3_0 : public MappingClass<MetaData1_3_0>
{
public:
    static const std::string kTableName;
    static const std::string kId;
    static const std::string kType;
    static const std::string kText;

    // Default values, keys NULL and marked for generation; nothing changed.
    MetaData1_3_0();
    ~MetaData1_3_0() override;

    static const ColumnTable& columnTable();

    ValuePrimaryKeyForeignKey<long long, Track> id;
    ValuePrimaryKey<long long> type;
    Value<std::string> text;
};

} // namespace librarian
