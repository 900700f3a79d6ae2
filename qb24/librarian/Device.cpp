#include "librarian/Device.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/EDatabaseType.h"
#include "librarian/List.h"
#include "librarian/StatementInterface.h"
#include "librarian/TrackCollection.h"

namespace librarian {

namespace {
// Statement cache key and number of the "any track?" test.
constexpr const char kHasTracksKey[] = "empty";
constexpr int kHasTracksId = 45;
} // namespace

Device::Device(LogCallback callback, std::string rootPath, int kind,
               const std::shared_ptr<Librarian>& librarian)
    : LoggingObject(std::move(callback), "device."), m_rootPath(std::move(rootPath)), m_kind(kind),
      m_librarian(librarian)
{}

Device::~Device() = default;

std::shared_ptr<Database> Device::getDatabase(int mask) const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    for (const std::shared_ptr<Database>& database : m_databases) {
        if (database && (database->getType() & mask) != 0)
            return database;
    }
    return nullptr;
}

std::vector<std::shared_ptr<Database>> Device::getDatabasePointers() const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return m_databases;
}

std::vector<std::weak_ptr<Database>> Device::getDatabases() const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return std::vector<std::weak_ptr<Database>>(m_databases.begin(), m_databases.end());
}

bool Device::hasDatabases() const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return !m_databases.empty();
}

std::shared_ptr<Database> Device::addDatabase(const std::shared_ptr<Database>& database)
{
    if (!database)
        return nullptr;
    std::unique_lock<std::shared_mutex> lock(m_lock);
    for (const std::shared_ptr<Database>& listed : m_databases) {
        if (Database::matchesTypeAndRootPath(listed, database->getType(), database->getRootPath()))
            return listed;
    }
    m_databases.push_back(database);
    return database;
}

int Device::getListByPath(int listType, const std::vector<std::string>& path, int databaseMask,
                          List& list)
{
    const std::shared_ptr<Librarian> librarian = getLibrarian();
    if (!librarian)
        return Librarian::kNoQualifyingDatabase;
    return librarian->moveList(shared_from_this(), listType, path, databaseMask, list);
}

int Device::renameList(int databaseMask, int listType, const std::vector<std::string>& path,
                       const std::string& newTitle) const
{
    for (const std::shared_ptr<Database>& database : getDatabasePointers()) {
        if (!database || (database->getType() & databaseMask) == 0)
            continue;
        const std::shared_ptr<DatabaseConnectionInterface> connection =
            database->getMetaDataConnection();
        if (!connection)
            continue;
        const int rc = Database::renameList(*connection, listType, path, newTitle);
        if (rc != Success)
            return rc;
    }
    return Success;
}

std::vector<std::shared_ptr<DatabaseConnectionInterface>> Device::getMainMetaDataConnections() const
{
    std::vector<std::shared_ptr<DatabaseConnectionInterface>> connections;
    for (const std::shared_ptr<Database>& database : getDatabasePointers()) {
        if (!database || database->getType() != MainDatabase)
            continue;
        if (std::shared_ptr<DatabaseConnectionInterface> connection =
                database->getMetaDataConnection())
            connections.push_back(std::move(connection));
    }
    return connections;
}

std::vector<std::shared_ptr<List>> Device::getListsOfTypeInMainDatabases(int listType) const
{
    std::vector<std::shared_ptr<List>> lists;
    for (const std::weak_ptr<Database>& weak : getDatabases()) {
        const std::shared_ptr<Database> database = weak.lock();
        if (!database)
            continue;
        std::vector<std::shared_ptr<List>> found = database->getListsOfType(listType, MainDatabase);
        lists.insert(lists.end(), std::make_move_iterator(found.begin()),
                     std::make_move_iterator(found.end()));
    }
    return lists;
}

std::shared_ptr<TrackCollection> Device::getAllTracks(unsigned databaseMask) const
{
    const std::shared_ptr<Librarian> librarian = m_librarian.lock();
    if (!librarian)
        return nullptr;
    std::shared_ptr<TrackCollection> collection =
        TrackCollection::create(librarian, TrackCollection::MainDatabaseTracks, true);
    // A streaming database never takes part, whatever the mask.
    const unsigned selectable = databaseMask & ~static_cast<unsigned>(StreamingDatabase);
    for (const std::weak_ptr<Database>& weakDatabase : getDatabases()) {
        const std::shared_ptr<Database> database = weakDatabase.lock();
        if (!database || (static_cast<unsigned>(database->getType()) & selectable) == 0)
            continue;
        if (const std::shared_ptr<TrackCollection> tracks = database->getAllTracks())
            collection->append(*tracks);
    }
    return collection;
}

bool Device::hasTracks() const
{
    for (const std::weak_ptr<Database>& weak : getDatabases()) {
        const std::shared_ptr<Database> database = weak.lock();
        if (!database)
            continue;
        const std::shared_ptr<DatabaseConnectionInterface> lease =
            database->getMetaDataConnection();
        if (!lease)
            continue;
        std::shared_ptr<StatementInterface> statement =
            lease->getCachedStatement(kHasTracksKey, kHasTracksId);
        if (!statement) {
            if (lease->createStatement("SELECT id FROM Track", statement) != Success || !statement)
                continue;
            lease->cacheStatement(kHasTracksKey, kHasTracksId, statement);
        }
        std::unique_lock<StatementInterface> statementLock(*statement);
        if (statement->executeForNextResult() == Success)
            return true;
    }
    return false;
}

bool Device::operator==(const Device& other) const
{
    if (this == &other)
        return true;
    if (m_rootPath != other.m_rootPath || m_kind != other.m_kind)
        return false;
    // Both lists are copied first: the two locks are never held together.
    const std::vector<std::shared_ptr<Database>> mine = getDatabasePointers();
    const std::vector<std::shared_ptr<Database>> theirs = other.getDatabasePointers();
    return mine == theirs;
}

} // namespace librarian
