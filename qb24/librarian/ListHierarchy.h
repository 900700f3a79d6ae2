// librarian::ListHierarchy: the row class of table ListHierarchy, one row for every ancestor
// (listId, listType) of every list (listIdChild, listTypeChild). Both pairs of columns are
// composite foreign keys into List (id, type) that cascade on delete; the table has no primary key,
// and its insert refuses duplicates itself. A plain object used by one thread at a time.
#pragma once

#include "librarian/List.h"
#include "librarian/MappingClass.h"
#include "librarian/ValueForeignKeyTuple.h"

#include <string>

namespace librarian {

class ListHierarchy : public MappingClass<ListHierarchy>
{
public:
    static const std::string kTableName;
    static const std::string kListId;
    static const std::string kListType;
    static const std::string kListIdChild;
    static const std::string kListTypeChild;

    // All four values zero; nothing changed.
    ListHierarchy();
    ListHierarchy(const ListHierarchy& other) = default;
    ListHierarchy& operator=(const ListHierarchy& other) = default;
    ~ListHierarchy() override;

    static const ColumnTable& columnTable();

    // Inserts the row unless a row with the same four values exists (then 0, nothing written).
    int insert(DatabaseConnectionInterface& connection) override;

    ValueForeignKeyTuple<long long, List> listId;
    ValueForeignKeyTuple<int, List> listType;
    ValueForeignKeyTuple<long long, List> listIdChild;
    ValueForeignKeyTuple<int, List> listTypeChild;
};

} // namespace librarian
