#include "librarian/LegacyListViews.h"

#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/EListType.h"
#include "librarian/List.h"
#include "librarian/ListParentList.h"
#include "librarian/ListTrackList.h"

#include <string>
#include <vector>

namespace librarian {

namespace {

// "CREATE VIEW IF NOT EXISTS <view> AS SELECT <columns> FROM ListTrackList AS ltl INNER JOIN List
// AS l ON l.id = ltl.listId AND l.type = ltl.listType WHERE ltl.listType = <type>"
std::string trackListViewSql(const std::string& view, const std::string& columns, int listType)
{
    return "CREATE VIEW IF NOT EXISTS " + view + " AS SELECT " + columns + " FROM " +
           ListTrackList::kTableName + " AS ltl INNER JOIN " + List::kTableName + " AS l ON l." +
           List::kId + " = ltl." + ListTrackList::kListId + " AND l." + List::kType + " = ltl." +
           ListTrackList::kListType + " WHERE ltl." + ListTrackList::kListType + " = " +
           std::to_string(listType);
}

// The entry columns shared by the playlist-shaped views, after the list id column.
std::string entryColumns()
{
    return ListTrackList::kTrackId + ", " + ListTrackList::kTrackIdInOriginDatabase + ", " +
           ListTrackList::kDatabaseUuid;
}

} // namespace

int createLegacyTrackListViews(DatabaseConnectionInterface& connection, bool withCrates)
{
    const std::string listId = ListTrackList::kListId + " AS ";
    const std::string statements[] = {
        trackListViewSql("PlaylistTrackList",
                         listId + "playlistId, " + entryColumns() + ", " +
                             ListTrackList::kTrackNumber,
                         Playlist),
        trackListViewSql("HistorylistTrackList",
                         listId + "historylistId, " + entryColumns() + ", 0 AS date", HistoryList),
        trackListViewSql("PreparelistTrackList",
                         listId + "playlistId, " + entryColumns() + ", " +
                             ListTrackList::kTrackNumber,
                         PrepareList),
    };
    for (const std::string& sql : statements) {
        const int rc = connection.execute(sql, {});
        if (rc != Success)
            return rc;
    }
    return withCrates ? createCrateTrackListView(connection) : Success;
}

int createCrateTrackListView(DatabaseConnectionInterface& connection)
{
    return connection.execute(trackListViewSql("CrateTrackList",
                                               ListTrackList::kListId + " AS crateId, " +
                                                   ListTrackList::kTrackId + " AS " +
                                                   ListTrackList::kTrackId,
                                               Crate),
                              {});
}

int createListTitleViewTriggers(DatabaseConnectionInterface& connection, const std::string& view,
                                int listType)
{
    const bool crate = listType == Crate;
    std::vector<std::string> columns{List::kId, List::kTitle};
    if (crate)
        columns.push_back(List::kPath);
    const std::string kind = std::to_string(listType);
    const std::string head = "CREATE TRIGGER IF NOT EXISTS trigger_";
    const std::string each = " ON " + view + " FOR EACH ROW BEGIN ";

    // Only rows of the view's kind are deleted or updated, matched by their old values.
    std::string matchOld = List::kType + " = " + kind;
    std::string setNew;
    for (const std::string& column : columns) {
        matchOld += " AND " + column + " = OLD." + column;
        setNew += (setNew.empty() ? "" : ", ") + column + " = NEW." + column;
    }
    // A title enters a path as list names do: a ";" in it becomes U+037E.
    const std::string path = crate ? "NEW." + List::kPath
                                   : "replace(NEW." + List::kTitle + ", ';', char(894)) || ';'";
    std::string insert = "INSERT INTO " + List::kTableName + " ( " + List::kId + ", " +
                         List::kType + ", " + List::kTitle + ", " + List::kPath + ", " +
                         List::kIsFolder + ", " + List::kTrackCount + ", " + List::kOrdering +
                         " ) VALUES ( NEW." + List::kId + ", " + kind + ", NEW." + List::kTitle +
                         ", " + path + ", 0, 0, NEW." + List::kId + " ); ";
    if (!crate)
        insert += "INSERT INTO " + ListParentList::kTableName + " ( " +
                  ListParentList::kListOriginId + ", " + ListParentList::kListOriginType + ", " +
                  ListParentList::kListParentId + ", " + ListParentList::kListParentType +
                  " ) VALUES ( NEW." + List::kId + ", " + kind + ", NEW." + List::kId + ", " +
                  kind + " ); ";
    const std::string statements[] = {
        head + "delete_" + view + " INSTEAD OF DELETE" + each + "DELETE FROM " +
            List::kTableName + " WHERE " + matchOld + "; END",
        head + "update_" + view + " INSTEAD OF UPDATE" + each + "UPDATE " + List::kTableName +
            " SET " + setNew + " WHERE " + matchOld + "; END",
        head + "insert_" + view + " INSTEAD OF INSERT" + each + insert + "END",
    };
    for (const std::string& sql : statements) {
        const int rc = connection.execute(sql, {});
        if (rc != Success)
            return rc;
    }
    return Success;
}

} // namespace librarian
