// librarian::ListParentList: the row class of table ListParentList, the parent of each list (a root
// list names itself as its parent). Both pairs of columns are composite foreign keys into List (id,
// type) that cascade on delete; the table has no primary key, and its insert refuses duplicates
// itself. A plain object used by one thread at a time.
#pragma once

#include "librarian/List.h"
#include "librarian/MappingClass.h"
#include "librarian/ValueForeignKeyTuple.h"

#include <string>

namespace librarian {

class ListParentList : public MappingClass<ListParentList>
{
public:
    static const std::string kTableName;
    static const std::string kListOriginId;
    static const std::string kListOriginType;
    static const std::string kListParentId;
    static const std::string kListParentType;

    // All four values zero; nothing changed.
    ListParentList();
    ListParentList(const ListParentList& other) = default;
    ListParentList& operator=(const ListParentList& other) = default;
    ~ListParentList() override;

    static const ColumnTable& columnTable();

    // Inserts the row unless a row with the same four values exists (then 0, nothing written).
    int insert(DatabaseConnectionInterface& connection) override;

    ValueForeignKeyTuple<long long, List> listOriginId;
    ValueForeignKeyTuple<int, List> listOriginType;
    ValueForeignKeyTuple<long long, List> listParentId;
    ValueForeignKeyTuple<int, List> listParentType;
};

} // namespace librarian
