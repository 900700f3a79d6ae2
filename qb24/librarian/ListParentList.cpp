#include "librarian/ListParentList.h"

#include "librarian/EErrorCode.h"

namespace librarian {

const std::string ListParentList::kTableName = "ListParentList";
const std::string ListParentList::kListOriginId = "listOriginId";
const std::string ListParentList::kListOriginType = "listOriginType";
const std::string ListParentList::kListParentId = "listParentId";
const std::string ListParentList::kListParentType = "listParentType";

ListParentList::ListParentList()
    : listOriginId(kTableName, kListOriginId, ForeignKeyCascade, ForeignKeyNoAction,
                   {{kListOriginType, List::kType}}),
      listOriginType(kTableName, kListOriginType, ForeignKeyCascade, ForeignKeyNoAction,
                     {{kListOriginId, List::kId}}),
      listParentId(kTableName, kListParentId, ForeignKeyCascade, ForeignKeyNoAction,
                   {{kListParentType, List::kType}}),
      listParentType(kTableName, kListParentType, ForeignKeyCascade, ForeignKeyNoAction,
                     {{kListParentId, List::kId}})
{
    clearModifiedFlags();
}

ListParentList::~ListParentList() = default;

const ListParentList::ColumnTable& ListParentList::columnTable()
{
    static const ColumnTable table = {
        [](ListParentList& r) -> ValueBase& { return r.listOriginId; },
        [](ListParentList& r) -> ValueBase& { return r.listOriginType; },
        [](ListParentList& r) -> ValueBase& { return r.listParentId; },
        [](ListParentList& r) -> ValueBase& { return r.listParentType; },
    };
    return table;
}

int ListParentList::insert(DatabaseConnectionInterface& connection)
{
    return insertUnlessStored(connection,
                              {&listOriginId, &listOriginType, &listParentId, &listParentType});
}

} // namespace librarian
