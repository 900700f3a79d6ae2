#include "librarian/List.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/Device.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/ListNotification.h"
#include "librarian/ListTrackList.h"
#include "librarian/StatementInterface.h"
#include "librarian/exception.h"

#include <mutex>
#include <variant>

namespace librarian {

const std::string List::kTableName = "List";
const std::string List::kId = "id";
const std::string List::kType = "type";
const std::string List::kTitle = "title";
const std::string List::kPath = "path";
const std::string List::kIsFolder = "isFolder";
const std::string List::kTrackCount = "trackCount";
const std::string List::kOrdering = "ordering";
const std::string List::kIsExplicitlyExported = "isExplicitlyExported";
const std::string List::kListTrackListTable = "ListTrackList";
const std::string List::kListTrackListListId = "listId";
const std::string List::kListTrackListListType = "listType";
const std::string List::kTriggerInsertPrefix = "trigger_insert_";
const std::string List::kTriggerUpdatePrefix = "trigger_update_";
const std::string List::kTriggerDeletePrefix = "trigger_delete_";
const std::string List::kTriggerAfterInsertPrefix = "trigger_after_insert_";
const std::string List::kTriggerInsertOrderUpdatePrefix = "trigger_insert_order_update_";
const TrackOrdering List::kDefaultTrackOrdering = {{TrackColumnPlayOrder, OrderAscending}};

namespace {

// Prepares sql (uncached) and runs it to its end.
int runOnce(DatabaseConnectionInterface& connection, const std::string& sql,
            const std::vector<ValueVariant>& values)
{
    std::shared_ptr<StatementInterface> statement;
    int rc = connection.createStatement(sql, statement);
    if (rc != Success)
        return rc;
    if (!statement)
        return NoConnection;
    std::unique_lock<StatementInterface> lock(*statement);
    rc = statement->bindValues(values);
    if (rc != Success)
        return rc;
    return statement->execute();
}

} // namespace

List::List()
    : id(kTableName, kId, true, true, false), type(kTableName, kType, true, true, false),
      title(kTableName, kTitle), path(kTableName, kPath, true, false),
      isFolder(kTableName, kIsFolder), trackCount(kTableName, kTrackCount),
      ordering(kTableName, kOrdering, true, false),
      isExplicitlyExported(kTableName, kIsExplicitlyExported)
{
    isExplicitlyExported.setValue(false);
    clearModifiedFlags();
}

List::~List()
{
    unsubscribeFromAll();
}

std::shared_ptr<List> List::create()
{
    return std::make_shared<List>();
}

const List::ColumnTable& List::columnTable()
{
    static const ColumnTable table = {
        [](List& l) -> ValueBase& { return l.id; },
        [](List& l) -> ValueBase& { return l.type; },
        [](List& l) -> ValueBase& { return l.title; },
        [](List& l) -> ValueBase& { return l.path; },
        [](List& l) -> ValueBase& { return l.isFolder; },
        [](List& l) -> ValueBase& { return l.trackCount; },
        [](List& l) -> ValueBase& { return l.ordering; },
        [](List& l) -> ValueBase& { return l.isExplicitlyExported; },
    };
    return table;
}

void List::fillPath()
{
    if (path.getValue().empty())
        path.setValue(title.getValue() + ";");
}

int List::insert(DatabaseConnectionInterface& connection)
{
    fillPath();
    const std::shared_ptr<Database> database = connection.getDatabase();
    if (!database)
        return kStorageDatabaseGone;
    setDatabase(database);
    return insertRow(connection);
}

void List::setDatabase(const std::shared_ptr<Database>& database)
{
    m_database = database;
    if (!database)
        return;
    m_databaseType = database->getType();
    if (!m_librarian.lock())
        m_librarian = database->getLibrarian();
}

void List::setLibrarian(const std::shared_ptr<Librarian>& librarian, int databaseType)
{
    m_librarian = librarian;
    m_databaseType = databaseType;
}

void List::copyValuesFrom(const List& other)
{
    const std::size_t count = columnTable().size();
    for (std::size_t i = 0; i < count; ++i)
        valueAt(i)->setFromVariant(other.valueAt(i)->getVariant());
}

long long List::getUniversalId() const
{
    const std::shared_ptr<Database> database = m_database.lock();
    if (!database)
        return -1;
    return database->getUniversalListId(id.getValue(), type.getValue());
}

int List::insertIntoDatabase()
{
    const std::shared_ptr<Database> database = m_database.lock();
    if (!database)
        return kStorageDatabaseGone;
    const std::shared_ptr<DatabaseConnectionInterface> connection =
        database->getMetaDataConnection();
    if (!connection)
        return kNoConnectionLeased;
    return insert(*connection);
}

int List::remove()
{
    const std::shared_ptr<Database> database = m_database.lock();
    if (!database)
        return kStorageDatabaseGone;
    const std::shared_ptr<DatabaseConnectionInterface> connection =
        database->getMetaDataConnection();
    if (!connection)
        return kNoConnectionLeased;
    const int rc = runOnce(
        *connection, "DELETE FROM " + kTableName + " WHERE " + kType + " = ? AND " + kId + " = ?",
        {type.getVariant(), id.getVariant()});
    if (rc != Success)
        return rc;
    connection->markForCompaction();
    return Success;
}

int List::update()
{
    fillPath();
    const std::shared_ptr<Database> database = m_database.lock();
    if (!database)
        return kStorageDatabaseGone;
    const std::shared_ptr<DatabaseConnectionInterface> connection =
        database->getMetaDataConnection();
    if (!connection)
        return kNoConnectionLeased;
    const std::string key =
        kTableName + id.tableName() + id.columnName() + type.tableName() + type.columnName();
    std::shared_ptr<StatementInterface> statement = connection->getCachedStatement(key, kUpdateId);
    std::vector<ValueVariant> values;
    std::string assignments;
    for (const ValueBase* column : static_cast<const List&>(*this).getColumns()) {
        if (column->isReference())
            continue;
        assignments += (assignments.empty() ? "" : ", ") + column->columnName() + " = ? ";
        values.push_back(column->getVariant());
    }
    values.push_back(id.getVariant());
    values.push_back(type.getVariant());
    if (!statement) {
        const int rc =
            connection->createStatement("UPDATE " + kTableName + " SET " + assignments + " WHERE " +
                                            kId + " = ?" + " AND " + kType + " = ?",
                                        statement);
        if (rc != Success)
            return rc;
        if (!statement)
            return NoConnection;
        connection->cacheStatement(key, kUpdateId, statement);
    }
    int rc = Success;
    {
        std::unique_lock<StatementInterface> lock(*statement);
        rc = statement->rebind(values);
    }
    if (rc != Success)
        return rc;
    clearModifiedFlags();
    if (const std::shared_ptr<Librarian> librarian = m_librarian.lock()) {
        if (const std::shared_ptr<zul::Notifier>& notifier = librarian->getNotifier()) {
            // A row that is not held by a shared pointer announces a copy of itself.
            std::shared_ptr<List> self = weak_from_this().lock();
            if (!self)
                self = std::make_shared<List>(*this);
            notifier->notify(ListNotification::TitleChanged{self});
        }
    }
    return Success;
}

std::string List::escapeName(const std::string& name)
{
    std::string escaped;
    escaped.reserve(name.size());
    for (const char c : name) {
        if (c == ';')
            escaped += "\xCD\xBE";
        else
            escaped += c;
    }
    return escaped;
}

std::vector<std::string> List::splitPath(const std::string& text)
{
    std::vector<std::string> names;
    if (text.empty())
        return names;
    if (text.back() != ';')
        throw exception(ListPathInvalid, "List path is invalid");
    std::size_t start = 0;
    for (std::size_t end = text.find(';'); end != std::string::npos;
         start = end + 1, end = text.find(';', start))
        names.push_back(text.substr(start, end - start));
    return names;
}

std::string List::joinPath(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) {
        if (name.empty() || name.find(';') != std::string::npos)
            throw exception(ListPathInvalid, "List path is invalid");
        text += name + ";";
    }
    return text;
}

int List::pathNames(std::vector<std::string>& names) const
{
    try {
        names = splitPath(path.getValue());
    } catch (const exception& error) {
        return error.code;
    }
    return Success;
}

int List::countTrackEntries() const
{
    if (!m_librarian.lock())
        return 0;
    long long count = 0;
    if (readTrackEntryCount(count) != Success)
        return 0;
    return static_cast<int>(count);
}

int List::readTrackEntryCount(long long& count) const
{
    const std::shared_ptr<Database> database = m_database.lock();
    if (!database)
        return kStorageDatabaseGone;
    const std::shared_ptr<DatabaseConnectionInterface> connection =
        database->getMetaDataConnection();
    if (!connection)
        return kNoConnectionLeased;
    std::shared_ptr<StatementInterface> statement;
    int rc = connection->createStatement(
        "SELECT COUNT(" + kListTrackListListId + ") " + "FROM " + kListTrackListTable + " " +
            "WHERE " + kListTrackListListId + " = ? AND " + kListTrackListListType + " = ?",
        statement);
    if (rc != Success)
        return rc;
    if (!statement)
        return NoConnection;
    std::unique_lock<StatementInterface> lock(*statement);
    rc = statement->bindValues({id.getVariant(), type.getVariant()});
    if (rc == Success)
        rc = statement->executeForNextResult();
    if (rc == Success)
        rc = statement->getColumnInt64(0, count);
    return rc;
}

void List::subscribeToTrackCountChanges(const std::shared_ptr<Librarian>& librarian)
{
    if (librarian && librarian->getNotifier())
        librarian->getNotifier()->subscribe(this, &List::onTrackCountChanged);
}

void List::onTrackCountChanged(const ListNotification::TrackCountChanged& notification)
{
    // A notification whose payload does not hold the form its flag announces names no list.
    if (notification.byUniversalId) {
        const long long* universalId = std::get_if<long long>(&notification.list);
        if (!universalId || *universalId == -1 || *universalId != getUniversalId())
            return;
    } else {
        const ListNotification::ListPath* named =
            std::get_if<ListNotification::ListPath>(&notification.list);
        if (!named || type.isNull() || named->listType != type.getValue())
            return;
        std::vector<std::string> names;
        if (pathNames(names) != Success || names.empty() || names != named->names)
            return;
    }
    long long count = 0;
    if (readTrackEntryCount(count) != Success)
        return;
    if (count != trackCount.getValue())
        trackCount.setValue(static_cast<int>(count));
}

void List::addDevice(const std::shared_ptr<Device>& device)
{
    if (!device)
        return;
    for (const std::weak_ptr<Device>& entry : m_devices) {
        const std::shared_ptr<Device> held = entry.lock();
        if (held && held->rootPath() == device->rootPath())
            return;
    }
    m_devices.push_back(device);
}

int List::createOrderingTrigger(DatabaseConnectionInterface& connection)
{
    const std::string sql =
        "CREATE TRIGGER IF NOT EXISTS " + kTriggerInsertOrderUpdatePrefix + kTableName +
        " AFTER INSERT ON " + kTableName + " FOR EACH ROW" + " WHEN NEW." + kOrdering + " IS NULL" +
        " BEGIN" + "    UPDATE " + kTableName + " SET " + kOrdering + " = (SELECT IFNULL(MAX(" +
        kOrdering + ") + 1, 1) FROM " + kTableName + " ) " + "    WHERE " + kId + " = NEW." + kId +
        " AND " + kType + " = NEW." + kType + ";" + " END";
    return runOnce(connection, sql, {});
}

int List::createTrackCountTrigger(DatabaseConnectionInterface& connection)
{
    const std::string sql = "CREATE TRIGGER IF NOT EXISTS " + kTriggerAfterInsertPrefix +
                            kTableName + " AFTER INSERT ON " + kTableName + " FOR EACH ROW" +
                            " BEGIN" + "   UPDATE " + kTableName + "   SET " + kTrackCount +
                            " = 0 " + "   WHERE " + kId + " = NEW." + kId + " AND " + kType +
                            " = NEW." + kType + " AND " + kTrackCount + " IS NULL" + "   ;" + "END";
    return runOnce(connection, sql, {});
}

int List::createEntryCountTriggers(DatabaseConnectionInterface& connection)
{
    const struct
    {
        const char* name;
        const char* event;
        const char* row;
        const char* change;
    } triggers[] = {{"trigger_track_added_to_ListTrackList", "INSERT", "NEW", "+"},
                    {"trigger_track_removed_from_ListTrackList", "DELETE", "OLD", "-"}};
    for (const auto& trigger : triggers) {
        const std::string row = trigger.row;
        const int rc = runOnce(
            connection,
            "CREATE TRIGGER IF NOT EXISTS " + std::string(trigger.name) + " AFTER " +
                trigger.event + " ON " + ListTrackList::kTableName +
                " FOR EACH ROW BEGIN UPDATE " + kTableName + " SET " + kTrackCount + " = " +
                kTrackCount + " " + trigger.change + " 1 WHERE " + kId + " = " + row + "." +
                ListTrackList::kListId + " AND " + kType + " = " + row + "." +
                ListTrackList::kListType + "; END",
            {});
        if (rc != Success)
            return rc;
    }
    return Success;
}

bool connectionsShareDatabase(DatabaseConnectionInterface& first,
                              DatabaseConnectionInterface& second)
{
    return first.getDatabase() == second.getDatabase();
}

} // namespace librarian
