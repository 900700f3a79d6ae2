// The lookups of librarian::List rows (by title below a parent or at the root, by path across
// attached databases), the clean-up of empty lists and the row operations on a list's entries
// that do not add tracks: the highest track number, saving a new order, removing every entry
// and announcing a changed track count.
#include "librarian/List.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DatabaseWriteScope.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/ListNotification.h"
#include "librarian/ListParentList.h"
#include "librarian/ListTrackList.h"
#include "librarian/MultipleDatabaseConnectionInterface.h"
#include "librarian/StatementCache.h"
#include "librarian/StatementInterface.h"
#include "librarian/TrackCollection.h"
#include "librarian/ValueVariantAccess.h"
#include "librarian/exception.h"

#include <iostream>
#include <mutex>

namespace librarian {

namespace {

// Every List column name, unqualified, joined by ", ".
std::string listColumnNames()
{
    const List prototype;
    std::string names;
    for (const ValueBase* column : prototype.getColumns())
        names += (names.empty() ? "" : ", ") + column->columnName();
    return names;
}

// Runs a title lookup: binds, steps once, reads the row into list and binds the list to the
// connection's database and librarian.
int findListByTitle(DatabaseConnectionInterface& connection, int id, const std::string& sql,
                    const std::vector<ValueVariant>& values, List& list)
{
    std::shared_ptr<StatementInterface> statement;
    int rc = cachedStatement(connection, List::kTableName, id, sql, statement);
    if (rc != Success)
        return rc;
    {
        std::unique_lock<StatementInterface> lock(*statement);
        rc = statement->bindValues(values);
        if (rc == Success)
            rc = statement->executeForNextResult();
        if (rc == Success)
            rc = list.readColumns(*statement);
    }
    if (rc != Success)
        return rc;
    list.setDatabase(connection.getDatabase());
    if (const std::shared_ptr<Librarian> librarian = connection.getLibrarian())
        list.subscribeToTrackCountChanges(librarian);
    return Success;
}

} // namespace

int List::findChildByTitle(DatabaseConnectionInterface& connection, int parentType,
                           long long parentId, int type, const std::string& title, List& list)
{
    const std::string sql =
        "SELECT " + listColumnNames() + " FROM " + kTableName + " INNER JOIN " +
        ListParentList::kTableName + " AS j1 ON " + kId + " = " + ListParentList::kListOriginId +
        " AND " + kType + " = " + ListParentList::kListOriginType + " WHERE " + kTitle +
        " = ? AND " + kType + " = ? AND j1." + ListParentList::kListParentId + " = ? AND j1." +
        ListParentList::kListParentType + " = ? AND j1." + ListParentList::kListOriginId +
        " != j1." + ListParentList::kListParentId;
    return findListByTitle(
        connection, kChildByTitleId, sql,
        {ValueVariant(title), ValueVariant(type), ValueVariant(parentId), ValueVariant(parentType)},
        list);
}

int List::findRootByTitle(DatabaseConnectionInterface& connection, int type,
                          const std::string& title, List& list)
{
    // A root list names itself (id and type) as its parent.
    const std::string sql = "SELECT " + listColumnNames() + " FROM " + kTableName + " INNER JOIN " +
                            ListParentList::kTableName + " AS j1 ON " + kId + " = " +
                            ListParentList::kListOriginId + " AND " + kType + " = " +
                            ListParentList::kListOriginType + " WHERE " + kTitle + " = ? AND " +
                            kType + " = ? AND j1." + ListParentList::kListParentId + " = " + kId +
                            " AND j1." + ListParentList::kListParentType + " = " + kType;
    return findListByTitle(connection, kRootByTitleId, sql,
                           {ValueVariant(title), ValueVariant(type)}, list);
}

int List::findById(DatabaseConnectionInterface& connection, long long id, int type, List& list)
{
    return findListByTitle(connection, kByIdId,
                           "SELECT " + listColumnNames() + " FROM " + kTableName + " WHERE " + kId +
                               " = ? AND " + kType + " = ?",
                           {ValueVariant(id), ValueVariant(type)}, list);
}

int List::findRootLists(DatabaseConnectionInterface& connection, int type, int order,
                        std::vector<std::shared_ptr<List>>& lists)
{
    std::string orderBy;
    switch (order) {
    case 1: orderBy = " ORDER BY UPPER(" + kTitle + ") ASC"; break;
    case 2: orderBy = " ORDER BY " + kId + " ASC"; break;
    case 3: orderBy = " ORDER BY " + kId + " DESC"; break;
    case 6: orderBy = " ORDER BY " + kOrdering + " ASC"; break;
    default: break;
    }
    std::shared_ptr<StatementInterface> statement;
    int rc = cachedStatement(connection, kTableName + std::to_string(order), kRootListsId,
                             "SELECT " + listColumnNames() + " FROM " + kTableName +
                                 " INNER JOIN " + ListParentList::kTableName + " AS j1 ON " + kId +
                                 " = " + ListParentList::kListOriginId + " AND " + kType + " = " +
                                 ListParentList::kListOriginType + " WHERE j1." +
                                 ListParentList::kListParentId + " = " + kId + " AND j1." +
                                 ListParentList::kListParentType + " = " + kType + " AND " + kType +
                                 " = ?" + orderBy,
                             statement);
    if (rc != Success)
        return rc;
    lists.clear();
    const std::shared_ptr<Database> database = connection.getDatabase();
    const std::shared_ptr<Librarian> librarian = connection.getLibrarian();
    std::unique_lock<StatementInterface> lock(*statement);
    rc = statement->bindValues({ValueVariant(type)});
    while (rc == Success && (rc = statement->executeForNextResult()) == Success) {
        std::shared_ptr<List> list = create();
        if (list->readColumns(*statement) != Success)
            continue;
        list->setDatabase(database);
        if (librarian)
            list->subscribeToTrackCountChanges(librarian);
        lists.push_back(std::move(list));
    }
    return rc == NoMoreRows ? int(Success) : rc;
}

std::shared_ptr<List> List::makeBound(long long id, const std::shared_ptr<Database>& database)
{
    std::shared_ptr<List> list = create();
    list->id.setValue(id);
    list->setDatabase(database);
    if (database) {
        if (const std::shared_ptr<Librarian> librarian = database->getLibrarian())
            list->subscribeToTrackCountChanges(librarian);
    }
    return list;
}

int List::deleteEmptyListsOfType(int type, DatabaseConnectionInterface& connection)
{
    // A list is empty when it has no entries of its own type and no child list: a folder
    // whose lists hold the tracks is kept.
    std::shared_ptr<StatementInterface> statement;
    int rc = cachedStatement(
        connection, List::kTableName, kDeleteEmptyListsId,
        "DELETE FROM " + kTableName + " WHERE " + kType + " = ? AND " + kId + " NOT IN ( SELECT " +
            ListTrackList::kListId + " FROM " + ListTrackList::kTableName + " WHERE " +
            ListTrackList::kListType + " = ? ) AND NOT EXISTS ( SELECT 1 FROM " +
            ListParentList::kTableName + " AS c WHERE c." + ListParentList::kListParentId + " = " +
            kTableName + "." + kId + " AND c." + ListParentList::kListParentType + " = " +
            kTableName + "." + kType + " AND c." + ListParentList::kListOriginId + " != c." +
            ListParentList::kListParentId + " )",
        statement);
    if (rc != Success)
        return rc;
    std::unique_lock<StatementInterface> lock(*statement);
    rc = statement->bindValues({ValueVariant(type), ValueVariant(type)});
    if (rc != Success)
        return rc;
    return statement->execute();
}

int List::findIdsByPath(MultipleDatabaseConnectionInterface& connection,
                        const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& databases,
                        int type, const std::vector<std::string>& pathComponents,
                        std::vector<long long>& universalIds)
{
    std::string pathText;
    try {
        pathText = joinPath(pathComponents);
    } catch (const exception& error) {
        return error.code;
    }
    std::string sql;
    std::vector<ValueVariant> values;
    const int count = connection.getDatabaseCount();
    for (int i = 0; i < count; ++i) {
        const std::shared_ptr<DatabaseConnectionInterface> attached = connection.getConnection(i);
        if (!attached || !attached->getDatabase())
            continue;
        bool included = false;
        for (const std::shared_ptr<DatabaseConnectionInterface>& wanted : databases)
            included = included || (wanted && (wanted == attached ||
                                               wanted->getDatabase() == attached->getDatabase()));
        if (!included)
            continue;
        const std::string alias = connection.getDatabaseAlias(i);
        const std::string prefix = alias.empty() ? std::string() : alias + ".";
        sql += (sql.empty() ? "" : " UNION ") + std::string("SELECT j.") + kId + ", " +
               std::to_string(i) + " AS SourceDatabase, UPPER(j." + kTitle + ") AS v FROM " +
               prefix + kTableName + " AS j WHERE j." + kPath + " = ? AND j." + kType + " = ?";
        values.emplace_back(pathText);
        values.emplace_back(type);
    }
    if (sql.empty()) {
        auto line = connection.log<LoggingObject::Critical>();
        line << "no database connection found to include in multi-connection.\n"
             << "databases in multi connection:";
        for (int i = 0; i < count; ++i) {
            if (const std::shared_ptr<DatabaseConnectionInterface> attached =
                    connection.getConnection(i))
                line << "\n" << i + 1 << " - " << attached->getDatabasePath();
        }
        return kNoAttachedDatabase;
    }
    sql += " ORDER BY v ASC";
    std::shared_ptr<StatementInterface> statement;
    int rc = connection.createStatement(sql, statement);
    if (rc == NoMoreRows)
        return Success;
    if (rc != Success)
        return rc;
    if (!statement)
        return NoConnection;
    std::unique_lock<StatementInterface> lock(*statement);
    rc = statement->bindValues(values);
    if (rc == NoMoreRows)
        return Success;
    if (rc != Success)
        return rc;
    for (;;) {
        rc = statement->executeForNextResult();
        if (rc == NoMoreRows)
            return Success;
        if (rc != Success)
            return rc;
        long long id = -1;
        int index = -1;
        if (statement->getColumnInt64(0, id) != Success ||
            statement->getColumnInt(1, index) != Success)
            continue;
        const std::shared_ptr<DatabaseConnectionInterface> source = connection.getConnection(index);
        const std::shared_ptr<Database> database = source ? source->getDatabase() : nullptr;
        if (!database)
            continue;
        universalIds.push_back(database->getUniversalListId(id, type));
    }
}

int List::readColumns(StatementInterface& statement, int first)
{
    int index = first;
    for (ValueBase* column : getColumns()) {
        const int rc = readColumnInto(statement, column->typeCode(), index++, *column);
        if (rc != Success && rc != ValueIsNull)
            return rc;
    }
    clearModifiedFlags();
    return Success;
}

// ---- Entries -------------------------------------------------------------------------------

int List::getHighestTrackNumber()
{
    const std::shared_ptr<Database> database = m_database.lock();
    if (!database)
        return 0;
    const std::shared_ptr<DatabaseConnectionInterface> connection =
        database->getMetaDataConnection();
    if (!connection)
        return 0;
    int number = -1;
    const int rc =
        ListTrackList::getHighestTrackNumber(*connection, id.getValue(), type.getValue(), number);
    if (rc == Success)
        return number;
    if (rc != NoMoreRows)
        std::cout << "Failure while retrieving highest track number of list. Error code: " << rc
                  << std::endl;
    return 0;
}

int List::saveTrackOrder(const std::shared_ptr<TrackCollection>& collection)
{
    if (!collection || collection->getSourceList().get() != this)
        return kNoTrackCollection;
    const std::shared_ptr<Database> database = m_database.lock();
    if (!database || collection->size() == 0)
        return kNoTrackCollection;
    DatabaseWriteScope scope(database);
    if (scope.status() != Success)
        return kNoTrackCollection;
    DatabaseConnectionInterface& connection = *scope.metaData();
    // The collection's order is that of its list entries, each of which names its row (a
    // track listed twice is told apart by the row); a collection without entries names none.
    const std::vector<TrackCollectionListEntry> entries = collection->getListEntries();
    if (entries.empty())
        return scope.finish(kNoTrackCollection);
    int rc = Success;
    for (std::size_t i = 0; i < entries.size() && rc == Success; ++i)
        rc = connection.execute(
            "UPDATE " + ListTrackList::kTableName + " SET " + ListTrackList::kTrackNumber +
                " = ? WHERE " + ListTrackList::kId + " = ? AND " + ListTrackList::kListId +
                " = ? AND " + ListTrackList::kListType + " = ?",
            {ValueVariant(static_cast<int>(i) + 1), ValueVariant(entries[i].listEntryId),
             id.getVariant(), type.getVariant()});
    rc = scope.finish(rc);
    if (rc != Success)
        return rc;
    collection->renumberListEntries();
    return Success;
}

int List::removeAllTracks()
{
    const std::shared_ptr<Database> database = m_database.lock();
    if (!database)
        return kStorageDatabaseGone;
    const std::shared_ptr<DatabaseConnectionInterface> connection =
        database->getMetaDataConnection();
    if (!connection)
        return kNoMetaDataConnection;
    const int rc =
        ListTrackList::removeAllTracksOfList(type.getValue(), id.getValue(), *connection);
    if (rc != Success)
        return rc;
    if (trackCount.getValue() != 0)
        trackCount.setValue(0);
    const std::shared_ptr<Librarian> librarian = m_librarian.lock();
    if (!librarian)
        return LibrarianGone;
    return notifyTrackCountChanged(*librarian);
}

int List::trackCountNotification(ListNotification::TrackCountChanged& notification) const
{
    if (!type.isNull() && type.getValue() == Crate) {
        std::vector<std::string> names;
        const int rc = pathNames(names);
        if (rc != Success)
            return rc;
        notification.byUniversalId = false;
        notification.flag = false;
        notification.list = ListNotification::ListPath{std::string(), Crate, names};
        return Success;
    }
    notification.byUniversalId = true;
    notification.flag = false;
    notification.list = getUniversalId();
    return Success;
}

int List::notifyTrackCountChanged(Librarian& librarian)
{
    ListNotification::TrackCountChanged notification;
    const int rc = trackCountNotification(notification);
    if (rc != Success)
        return rc;
    if (const std::shared_ptr<zul::Notifier>& notifier = librarian.getNotifier())
        notifier->notify(notification);
    return Success;
}

} // namespace librarian
