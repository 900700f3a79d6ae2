#include "librarian/ListHierarchy.h"

#include "librarian/EErrorCode.h"

namespace librarian {

const std::string ListHierarchy::kTableName = "ListHierarchy";
const std::string ListHierarchy::kListId = "listId";
const std::string ListHierarchy::kListType = "listType";
const std::string ListHierarchy::kListIdChild = "listIdChild";
const std::string ListHierarchy::kListTypeChild = "listTypeChild";

ListHierarchy::ListHierarchy()
    : listId(kTableName, kListId, ForeignKeyCascade, ForeignKeyNoAction,
             {{kListType, List::kType}}),
      listType(kTableName, kListType, ForeignKeyCascade, ForeignKeyNoAction,
               {{kListId, List::kId}}),
      listIdChild(kTableName, kListIdChild, ForeignKeyCascade, ForeignKeyNoAction,
                  {{kListTypeChild, List::kType}}),
      listTypeChild(kTableName, kListTypeChild, ForeignKeyCascade, ForeignKeyNoAction,
                    {{kListIdChild, List::kId}})
{
    clearModifiedFlags();
}

ListHierarchy::~ListHierarchy() = default;

const ListHierarchy::ColumnTable& ListHierarchy::columnTable()
{
    static const ColumnTable table = {
        [](ListHierarchy& r) -> ValueBase& { return r.listId; },
        [](ListHierarchy& r) -> ValueBase& { return r.listType; },
        [](ListHierarchy& r) -> ValueBase& { return r.listIdChild; },
        [](ListHierarchy& r) -> ValueBase& { return r.listTypeChild; },
    };
    return table;
}

int ListHierarchy::insert(DatabaseConnectionInterface& connection)
{
    return insertUnlessStored(connection, {&listId, &listType, &listIdChild, &listTypeChild});
}

} // namespace librarian
