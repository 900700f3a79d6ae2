#include "librarian/LegacyListViews.h"

#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/EListType.h"
#include "librarian/List.h"
#include "librarian/ListTrackList.h"

#include <string>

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

} // namespace librarian
