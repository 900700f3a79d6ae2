// The list queries of librarian::MultipleDatabaseConnectionSqlite: the child lists of parent
// lists and the root lists of a type across the attached databases, one SELECT per database
// joined by UNION, each row tagged with its database's index.
#include "librarian/MultipleDatabaseConnectionSqlite.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/Device.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/List.h"
#include "librarian/ListParentList.h"
#include "librarian/StatementCache.h"
#include "librarian/StatementInterface.h"
#include "librarian/ValueVariantAccess.h"
#include "librarian/exception.h"

#include <algorithm>
#include <functional>
#include <mutex>

namespace librarian {

namespace {

// Runs the union statement and appends one bound List per readable row. Rows whose database
// connection is gone are dropped (children) or kept unbound (roots, whose paths are set from
// their titles).
int readUnitedLists(MultipleDatabaseConnectionInterface& connection, const std::string& sql,
                    const std::vector<ValueVariant>& values, bool roots,
                    std::vector<std::shared_ptr<List>>& lists)
{
    return forEachRow(connection, sql, values, [&](StatementInterface& statement) {
        std::shared_ptr<List> list = List::create();
        int source = -1;
        if (list->readColumns(statement) != Success ||
            statement.getColumnInt(static_cast<int>(list->valueCount()), source) != Success)
            return static_cast<int>(Success);
        const std::shared_ptr<DatabaseConnectionInterface> owner = connection.getConnection(source);
        if (owner) {
            list->setDatabase(owner->getDatabase());
            if (const std::shared_ptr<Librarian> librarian = owner->getLibrarian())
                list->subscribeToTrackCountChanges(librarian);
        }
        if (roots) {
            try {
                const std::vector<std::string> names =
                    List::splitPath(list->title.getValue() + ";");
                const std::string path = List::joinPath(names);
                if (list->path.getValue() != path)
                    list->path.setValue(path);
            } catch (const exception&) {
                // A title that makes no path keeps the stored one.
            }
            lists.push_back(std::move(list));
        } else if (owner) {
            lists.push_back(std::move(list));
        }
        return static_cast<int>(Success);
    });
}

std::string qualifiedListColumns(const std::string& qualifier)
{
    const List prototype;
    std::string names;
    for (const ValueBase* column : prototype.getColumns())
        names += (names.empty() ? "" : ", ") + qualifier + column->columnName();
    return names;
}

// Calls `each` (index, name prefix, database) for every attached database, in attachment
// order, whose Database is that of one of the given connections (file-system databases left out
// when `withoutFileSystem` is set).
void forEachAttachedOf(
    MultipleDatabaseConnectionInterface& connection,
    const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& connections,
    bool withoutFileSystem,
    const std::function<void(int, const std::string&, const std::shared_ptr<Database>&)>& each)
{
    std::vector<std::shared_ptr<Database>> wanted;
    for (const auto& given : connections) {
        const std::shared_ptr<Database> database = given ? given->getDatabase() : nullptr;
        if (database && !(withoutFileSystem && database->getType() == FileSystemDatabase))
            wanted.push_back(database);
    }
    const int count = connection.getDatabaseCount();
    for (int j = 0; j < count; ++j) {
        const std::shared_ptr<DatabaseConnectionInterface> attached = connection.getConnection(j);
        const std::shared_ptr<Database> database = attached ? attached->getDatabase() : nullptr;
        if (!database || std::find(wanted.begin(), wanted.end(), database) == wanted.end())
            continue;
        const std::string alias = connection.getDatabaseAlias(j);
        each(j, alias.empty() ? std::string() : alias + ".", database);
    }
}

} // namespace

int MultipleDatabaseConnectionSqlite::selectChildLists(
    MultipleDatabaseConnectionInterface& connection, const std::vector<long long>& parentIds,
    int sortMode, std::vector<std::shared_ptr<List>>& lists)
{
    if (parentIds.empty()) {
        lists.clear();
        return Success;
    }
    std::string sql;
    std::vector<ValueVariant> values;
    const int count = connection.getDatabaseCount();
    for (int j = 0; j < count; ++j) {
        const std::shared_ptr<DatabaseConnectionInterface> attached = connection.getConnection(j);
        const std::shared_ptr<Database> database = attached ? attached->getDatabase() : nullptr;
        if (!database)
            continue;
        auto parent = std::find_if(parentIds.begin(), parentIds.end(), [&database](long long id) {
            return database->holdsListUniversalId(id);
        });
        if (parent == parentIds.end())
            continue;
        const ListKey key = database->getListKeyOfUniversalId(*parent);
        const std::string alias = connection.getDatabaseAlias(j);
        const std::string prefix = alias.empty() ? std::string() : alias + ".";
        std::string sortColumn;
        if (sortMode == 2 || sortMode == 3)
            sortColumn = List::kId + " AS v ";
        else if (sortMode == 6)
            sortColumn = List::kOrdering + " AS v ";
        else
            sortColumn = "UPPER(j." + List::kTitle + ") AS v ";
        sql += (sql.empty() ? "" : " UNION ") + std::string("SELECT ") +
               qualifiedListColumns("j.") + ", " + std::to_string(j) + " AS SourceDatabase, " +
               sortColumn + "FROM " + prefix + List::kTableName + " AS j " + "INNER JOIN " +
               prefix + ListParentList::kTableName + " AS cpl" + " ON j." + List::kId + " = cpl." +
               ListParentList::kListOriginId + " AND j." + List::kType + " = cpl." +
               ListParentList::kListOriginType + " " + "WHERE cpl." +
               ListParentList::kListParentId + " = ?" + " AND cpl." +
               ListParentList::kListParentType + " = ?" + " AND cpl." +
               ListParentList::kListParentId + " != cpl." + ListParentList::kListOriginId;
        values.emplace_back(key.first);
        values.emplace_back(key.second);
    }
    if (sortMode == 4)
        sql += " ORDER BY SourceDatabase ASC";
    else if (sortMode == 5)
        sql += " ORDER BY SourceDatabase DESC";
    else if (sortMode == 3)
        sql += " ORDER BY v DESC";
    else
        sql += " ORDER BY v ASC";
    return readUnitedLists(connection, sql, values, false, lists);
}

int MultipleDatabaseConnectionSqlite::selectChildListsByPath(
    MultipleDatabaseConnectionInterface& connection,
    const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& connections,
    const List& parent, std::vector<std::shared_ptr<List>>& lists)
{
    std::string sql;
    std::vector<ValueVariant> values;
    forEachAttachedOf(
        connection, connections, true,
        [&](int j, const std::string& prefix, const std::shared_ptr<Database>&) {
            sql +=
                (sql.empty() ? "" : " UNION ") + std::string("SELECT ") + qualifiedListColumns("") +
                ", " + std::to_string(j) + " AS SourceDatabase FROM " + prefix + List::kTableName +
                " INNER JOIN " + prefix + ListParentList::kTableName + " AS cpl ON " + List::kId +
                " = cpl." + ListParentList::kListOriginId + " AND " + List::kType + " = cpl." +
                ListParentList::kListOriginType + " WHERE cpl." + ListParentList::kListParentId +
                " != cpl." + ListParentList::kListOriginId + " AND cpl." +
                ListParentList::kListParentType + " = ? AND cpl." + ListParentList::kListParentId +
                " = ( SELECT " + List::kId + " FROM " + prefix + List::kTableName + " WHERE " +
                List::kPath + " = ? AND " + List::kType + " = ? )";
            values.emplace_back(parent.type.getValue());
            values.emplace_back(parent.path.getValue());
            values.emplace_back(parent.type.getValue());
        });
    if (sql.empty())
        return Success;
    // One row per path over all the databases: the grouping goes around the whole union.
    sql = "SELECT * FROM ( " + sql + " ) GROUP BY " + List::kPath;
    return readUnitedLists(connection, sql, values, false, lists);
}

int MultipleDatabaseConnectionSqlite::selectRootLists(
    int listType, MultipleDatabaseConnectionInterface& connection,
    const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& connections, int sortMode,
    std::vector<std::shared_ptr<List>>& lists)
{
    std::string sql;
    std::vector<ValueVariant> values;
    forEachAttachedOf(
        connection, connections, false,
        [&](int j, const std::string& prefix, const std::shared_ptr<Database>& database) {
            sql += (sql.empty() ? "" : " UNION ") + std::string("SELECT ") +
                   qualifiedListColumns("") + ", " + std::to_string(j) + " AS SourceDatabase";
            if (sortMode == 1) {
                sql += ", UPPER(" + List::kTitle + ") AS v";
            } else if (sortMode == 4 || sortMode == 5) {
                const std::shared_ptr<Librarian> librarian = database->getLibrarian();
                const std::shared_ptr<Device> device =
                    librarian ? librarian->getDeviceOfDatabase(*database) : nullptr;
                const bool internal = device && device->kind() == Device::InternalLibraryFolder;
                sql += ", " + std::to_string(internal ? -1 : j) + " AS DatabaseOrder";
            }
            // A root list names itself - its id and its type - as its parent.
            sql += " FROM " + prefix + List::kTableName + " INNER JOIN " + prefix +
                   ListParentList::kTableName + " AS j1 ON " + List::kId + " = " +
                   ListParentList::kListOriginId + " AND " + List::kType + " = " +
                   ListParentList::kListOriginType + " WHERE j1." + ListParentList::kListParentId +
                   " = " + List::kId + " AND j1." + ListParentList::kListParentType + " = " +
                   List::kType + " AND " + List::kType + " = ?";
            values.emplace_back(listType);
        });
    if (sortMode == 2)
        sql += " ORDER BY " + List::kId + " ASC";
    else if (sortMode == 3)
        sql += " ORDER BY " + List::kId + " DESC";
    else if (sortMode == 1)
        sql += " ORDER BY v ASC";
    else if (sortMode == 4)
        sql += " ORDER BY DatabaseOrder ASC, " + List::kId + " ASC";
    return readUnitedLists(connection, sql, values, true, lists);
}

} // namespace librarian
