#include "librarian/List_1_9_1.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/List.h"
#include "librarian/StatementInterface.h"

#include <mutex>

namespace librarian {

const std::string List_1_9_1::kTableName = "List";
const std::string List_1_9_1::kId = "id";
const std::string List_1_9_1::kType = "type";
const std::string List_1_9_1::kTitle = "title";
const std::string List_1_9_1::kPath = "path";
const std::string List_1_9_1::kIsFolder = "isFolder";

List_1_9_1::List_1_9_1()
    : id(kTableName, kId, true, true, false), type(kTableName, kType, true, true, false),
      title(kTableName, kTitle), path(kTableName, kPath, true, false),
      isFolder(kTableName, kIsFolder)
{
    clearModifiedFlags();
}

List_1_9_1::~List_1_9_1() = default;

const List_1_9_1::ColumnTable& List_1_9_1::columnTable()
{
    static const ColumnTable table = {
        [](List_1_9_1& r) -> ValueBase& { return r.id; },
        [](List_1_9_1& r) -> ValueBase& { return r.type; },
        [](List_1_9_1& r) -> ValueBase& { return r.title; },
        [](List_1_9_1& r) -> ValueBase& { return r.path; },
        [](List_1_9_1& r) -> ValueBase& { return r.isFolder; },
    };
    return table;
}

void List_1_9_1::fillPath()
{
    if (path.getValue().empty())
        path.setValue(title.getValue() + ";");
}

int List_1_9_1::insert(DatabaseConnectionInterface& connection)
{
    fillPath();
    const std::shared_ptr<Database> database = connection.getDatabase();
    if (!database)
        return List::kStorageDatabaseGone;
    setDatabase(database);
    return insertRow(connection);
}

void List_1_9_1::setDatabase(const std::shared_ptr<Database>& database)
{
    m_database = database;
    m_librarian = database ? database->getLibrarian() : std::shared_ptr<Librarian>();
}

void List_1_9_1::assign(const List_1_9_1& other)
{
    for (std::size_t i = 0; i < valueCount(); ++i)
        valueAt(i)->setFromVariant(other.valueAt(i)->getVariant());
}

std::shared_ptr<List> List_1_9_1::entryOwner() const
{
    const std::shared_ptr<Database> database = m_database.lock();
    if (!database)
        return nullptr;
    std::shared_ptr<List> list = List::makeBound(id.getValue(), database);
    list->type.setValue(type.getValue());
    list->title.setValue(title.getValue());
    list->path.setValue(path.getValue());
    list->clearModifiedFlags();
    return list;
}

long long List_1_9_1::countTracks() const
{
    const std::shared_ptr<List> list = entryOwner();
    return list ? list->countTrackEntries() : 0;
}

int List_1_9_1::getHighestTrackNumber() const
{
    const std::shared_ptr<List> list = entryOwner();
    return list ? list->getHighestTrackNumber() : 0;
}

int List_1_9_1::addTrack(const std::shared_ptr<Track>& track, int position, bool viaCratePath,
                         bool shiftFollowing)
{
    return addTracks({track}, position, viaCratePath, shiftFollowing);
}

int List_1_9_1::addTracks(const std::vector<std::shared_ptr<Track>>& tracks, int position,
                          bool viaCratePath, bool shiftFollowing)
{
    const std::shared_ptr<List> list = entryOwner();
    return list ? list->addTracks(tracks, position, viaCratePath, shiftFollowing)
                : List::kStorageDatabaseGone;
}

int List_1_9_1::addTracksByUniversalId(const std::vector<long long>& universalIds, int position)
{
    const std::shared_ptr<List> list = entryOwner();
    return list ? list->addTracksByUniversalIds(universalIds, position)
                : List::kStorageDatabaseGone;
}

int List_1_9_1::removeTracks(const std::vector<long long>& trackIds)
{
    if (trackIds.empty())
        return Success;
    const std::shared_ptr<Database> database = m_database.lock();
    const std::shared_ptr<List> list = entryOwner();
    if (!database || !list)
        return List::kStorageDatabaseGone;
    std::vector<long long> universalIds;
    database->getUniversalTrackIds(trackIds, universalIds);
    return list->removeTracksByUniversalIds(universalIds);
}

int List_1_9_1::removeTracksAtPositions(const std::vector<int>& positions)
{
    if (positions.empty())
        return Success;
    const std::shared_ptr<List> list = entryOwner();
    return list ? list->removeTracksByTrackNumbers(positions) : List::kStorageDatabaseGone;
}

int List_1_9_1::removeAllTracks()
{
    const std::shared_ptr<List> list = entryOwner();
    return list ? list->removeAllTracks() : List::kStorageDatabaseGone;
}

long long List_1_9_1::universalId() const
{
    const std::shared_ptr<Database> database = m_database.lock();
    return database ? database->getUniversalListId(id.getValue(), type.getValue()) : -1;
}

int List_1_9_1::save()
{
    const std::shared_ptr<Database> database = m_database.lock();
    if (!database)
        return List::kStorageDatabaseGone;
    const std::shared_ptr<DatabaseConnectionInterface> connection =
        database->getMetaDataConnection();
    return connection ? insert(*connection) : int(List::kNoConnectionLeased);
}

int List_1_9_1::remove()
{
    const std::shared_ptr<List> list = entryOwner();
    return list ? list->remove() : List::kStorageDatabaseGone;
}

int List_1_9_1::update()
{
    fillPath();
    const std::shared_ptr<Database> database = m_database.lock();
    if (!database)
        return List::kStorageDatabaseGone;
    const std::shared_ptr<DatabaseConnectionInterface> connection =
        database->getMetaDataConnection();
    if (!connection)
        return List::kNoConnectionLeased;
    // Its own cache key: the current List's update writes more columns.
    const std::string key = "List_1_9_1" + id.columnName() + type.columnName();
    std::shared_ptr<StatementInterface> statement = connection->getCachedStatement(key, kUpdateId);
    if (!statement) {
        const int rc = connection->createStatement(
            "UPDATE List SET title = ? , path = ? , isFolder = ?  WHERE id = ? AND type = ?",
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
        rc = statement->rebind({title.getVariant(), path.getVariant(), isFolder.getVariant(),
                                id.getVariant(), type.getVariant()});
    }
    if (rc == Success)
        clearModifiedFlags();
    return rc;
}

} // namespace librarian
