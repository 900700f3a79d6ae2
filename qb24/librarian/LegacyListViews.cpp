#include "librarian/LegacyListViews.h"

#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/EListType.h"
#include "librarian/Information.h"
#include "librarian/List.h"
#include "librarian/ListParentList.h"
#include "librarian/ListTrackList.h"

#include <string>
#include <utility>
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
    const int rc = withCrates ? createCrateTrackListView(connection) : int(Success);
    return rc == Success ? createLegacyListViewTriggers(connection, withCrates) : rc;
}

int createLegacyListViewTriggers(DatabaseConnectionInterface& connection, bool withCrates)
{
    using Pair = std::pair<std::string, std::string>;
    const std::vector<Pair> origin{{ListTrackList::kTrackId, ListTrackList::kTrackId},
                                   {ListTrackList::kTrackIdInOriginDatabase,
                                    ListTrackList::kTrackIdInOriginDatabase},
                                   {ListTrackList::kDatabaseUuid, ListTrackList::kDatabaseUuid}};
    const auto pairs = [&](const std::string& listColumn, bool number) {
        std::vector<Pair> all{{listColumn, ListTrackList::kListId}};
        all.insert(all.end(), origin.begin(), origin.end());
        if (number)
            all.emplace_back(ListTrackList::kTrackNumber, ListTrackList::kTrackNumber);
        return all;
    };
    const struct
    {
        std::string view;
        int listType;
        std::vector<Pair> pairs;
    } views[] = {
        {"PlaylistTrackList", Playlist, pairs("playlistId", true)},
        {"HistorylistTrackList", HistoryList, pairs("historylistId", false)},
        {"PreparelistTrackList", PrepareList, pairs("playlistId", true)},
        {"CrateTrackList",
         Crate,
         {{"crateId", ListTrackList::kListId}, {ListTrackList::kTrackId, ListTrackList::kTrackId}}},
    };
    const std::string entryColumns = ListTrackList::kListId + ", " + ListTrackList::kListType +
                                     ", " + ListTrackList::kTrackId + ", " +
                                     ListTrackList::kTrackIdInOriginDatabase + ", " +
                                     ListTrackList::kDatabaseUuid + ", " +
                                     ListTrackList::kTrackNumber;
    for (const auto& view : views) {
        const bool crate = view.listType == Crate;
        if (crate && !withCrates)
            break;
        // Another object standing under the view's name gets no triggers.
        if (!connection.viewExists(view.view))
            continue;
        const std::string type = std::to_string(view.listType);
        const std::string each = " ON " + view.view + " FOR EACH ROW BEGIN ";
        std::string matchOld = ListTrackList::kListType + " = " + type;
        std::string setNew;
        for (const Pair& pair : view.pairs) {
            matchOld += " AND " + pair.second + " = OLD." + pair.first;
            setNew += (setNew.empty() ? "" : ", ") + pair.second + " = NEW." + pair.first;
        }
        const std::string listId = "NEW." + view.pairs.front().first;
        std::string insert = "INSERT INTO " + ListTrackList::kTableName + " ( " + entryColumns +
                             " ) ";
        if (crate)
            insert += "VALUES ( " + listId + ", " + type + ", NEW." + ListTrackList::kTrackId +
                      ", NEW." + ListTrackList::kTrackId + ", (SELECT " + Information::kUuid +
                      " FROM " + Information::kTableName + " LIMIT 1), 0 ); ";
        else
            insert += "SELECT " + listId + ", " + type + ", NEW." + ListTrackList::kTrackId +
                      ", NEW." + ListTrackList::kTrackIdInOriginDatabase + ", NEW." +
                      ListTrackList::kDatabaseUuid + ", " +
                      (view.listType == HistoryList ? std::string("0")
                                                    : "NEW." + ListTrackList::kTrackNumber) +
                      " FROM " + List::kTableName + " AS l WHERE l." + List::kId + " = " +
                      listId + " AND l." + List::kType + " = " + type + " AND l." +
                      List::kIsFolder + " = 0; ";
        std::vector<std::string> statements{
            "CREATE TRIGGER IF NOT EXISTS trigger_delete_" + view.view + " INSTEAD OF DELETE" +
            each + "DELETE FROM " + ListTrackList::kTableName + " WHERE " + matchOld + "; END"};
        if (!crate)
            statements.push_back("CREATE TRIGGER IF NOT EXISTS trigger_update_" + view.view +
                                 " INSTEAD OF UPDATE" + each + "UPDATE " +
                                 ListTrackList::kTableName + " SET " + setNew + " WHERE " +
                                 matchOld + "; END");
        statements.push_back("CREATE TRIGGER IF NOT EXISTS trigger_insert_" + view.view +
                             " INSTEAD OF INSERT" + each + insert + "END");
        for (const std::string& sql : statements) {
            const int rc = connection.execute(sql, {});
            if (rc != Success)
                return rc;
        }
    }
    return Success;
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
