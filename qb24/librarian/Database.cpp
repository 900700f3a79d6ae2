#include "librarian/Database.h"

#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DatabaseConnectionPool.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/LibraryLocations.h"
#include "librarian/SqliteDialect.h"
#include "librarian/Librarian.h"
#include "librarian/TrackCollection.h"
#include "librarian/TrackNotification.h"
#include "librarian/UniqueDatabaseConnection.h"
#include "librarian/exception.h"

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace librarian {

std::shared_ptr<Database> Database::create(LogCallback callback,
                                           const std::shared_ptr<Librarian>& librarian, int type,
                                           std::string rootPath, int backendType)
{
    std::shared_ptr<Database> database(
        new Database(std::move(callback), librarian, type, std::move(rootPath), backendType));
    database->removeFileSystemDatabaseFiles();
    if (librarian && librarian->getNotifier())
        librarian->getNotifier()->subscribe(database.get(), &Database::onPerformanceDataChanged);
    return database;
}

Database::Database(LogCallback callback, const std::shared_ptr<Librarian>& librarian, int type,
                   std::string rootPath, int backendType)
    : LoggingObject(std::move(callback), "database."), m_librarian(librarian),
      m_rootPath(rootPath == ":memory:" ? std::string("memory") : std::move(rootPath)),
      m_type(type), m_backendType(backendType), m_inMemory(m_rootPath == "memory")
{
    m_metaDataPool =
        std::make_shared<DatabaseConnectionPool>(logCallback(), backendType, this, MetaDataSchema);
    m_performanceDataPool = std::make_shared<DatabaseConnectionPool>(logCallback(), backendType,
                                                                     this, PerformanceDataSchema);
}

Database::~Database()
{
    // The handler uses the caches: it is disabled before anything goes.
    unsubscribeFromAll();
    std::map<std::thread::id, std::shared_ptr<DatabaseConnectionInterface>> metaData;
    std::map<std::thread::id, std::shared_ptr<DatabaseConnectionInterface>> performanceData;
    {
        std::unique_lock<std::shared_mutex> lock(m_leaseLock);
        metaData.swap(m_metaDataLeases);
        performanceData.swap(m_performanceDataLeases);
    }
    metaData.clear();
    performanceData.clear();
    m_metaDataPool.reset();
    m_performanceDataPool.reset();
    // Only now, when the idle connections are closed, so that no open handle writes to a file
    // that is already gone.
    removeFileSystemDatabaseFiles();
}

bool Database::isSameDatabase(const Database& other) const
{
    return m_rootPath == other.m_rootPath && m_usesAbsolutePaths == other.m_usesAbsolutePaths &&
           m_type == other.m_type;
}

namespace {

// Kinds whose track paths are stored exactly as given.
constexpr int kAbsolutePathKinds =
    FileSystemDatabase | ITunesDatabase | TraktorDatabase | StreamingDatabase | RekordboxDatabase;

// An absolute path in the POSIX grammar: it begins with "/", except that "//" followed by a name
// (a network root name) is absolute only when a further "/" follows that name, and "//" alone
// is not absolute.
bool hasRootDirectory(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    if (path.size() < 2 || path[1] != '/')
        return true;
    if (path.size() == 2)
        return false;
    if (path[2] == '/')
        return true;
    if (path.size() < 4)
        return false;
    return path.find('/', 3) != std::string::npos;
}

} // namespace

bool Database::storesAbsolutePaths() const
{
    return m_usesAbsolutePaths || (m_type & kAbsolutePathKinds) != 0;
}

std::string Database::toDatabaseRelativePath(const std::string& path, const Database& database)
{
    if ((database.getType() & kAbsolutePathKinds) != 0)
        return path;
    if (!sqlitedialect::isNetworkPath(path) && !hasRootDirectory(path))
        return path;
    // "." and ".." elements are resolved first, so that every spelling of a path finds its row.
    return std::filesystem::path(path)
        .lexically_normal()
        .lexically_relative(std::filesystem::path(database.getRootPath()).lexically_normal())
        .generic_string();
}

std::string Database::getFilePath(int schemaType) const
{
    const char* name = databaseFileName(m_type, schemaType);
    if (!name || m_inMemory)
        return std::string();
    return m_rootPath + "/" + m_fileNamePrefix + name;
}

std::string Database::toStoredPath(const std::string& path) const
{
    if (m_usesAbsolutePaths)
        return path;
    return toDatabaseRelativePath(path, *this);
}

std::string Database::getUuid()
{
    {
        std::lock_guard<std::mutex> guard(m_uuidMutex);
        if (!m_uuid.empty())
            return m_uuid;
    }
    // Leased without the lock held: leasing may wait for a free connection.
    const std::shared_ptr<DatabaseConnectionInterface> lease = getMetaDataConnection();
    if (!lease)
        return std::string();
    const std::string uuid = lease->getDatabaseUuid();
    std::lock_guard<std::mutex> guard(m_uuidMutex);
    if (m_uuid.empty())
        m_uuid = uuid;
    return m_uuid;
}

bool Database::isStreamingDatabase(const std::shared_ptr<Database>& database)
{
    return database && (database->getType() & StreamingDatabase) != 0;
}

bool Database::isSeratoDatabase(const std::shared_ptr<Database>& database)
{
    return database && (database->getType() & SeratoDatabase) != 0;
}

bool Database::matchesTypeAndRootPath(const std::shared_ptr<Database>& database, int type,
                                      const std::string& rootPath)
{
    return database && database->getType() == type && database->getRootPath() == rootPath;
}

long long Database::getUniversalTrackId(long long localId)
{
    return m_trackIds.universalIdOf(localId, [this] {
        const std::shared_ptr<Librarian> librarian = m_librarian.lock();
        return librarian ? librarian->takeUniversalTrackId() : -1LL;
    });
}

void Database::getUniversalTrackIds(const std::vector<long long>& localIds,
                                    std::vector<long long>& out)
{
    m_trackIds.universalIdsOf(localIds, out, [this] {
        const std::shared_ptr<Librarian> librarian = m_librarian.lock();
        return librarian ? librarian->takeUniversalTrackId() : -1LL;
    });
}

std::shared_ptr<TrackCollection>
Database::createTrackCollectionWithIds(std::vector<long long> universalIds)
{
    const std::shared_ptr<Librarian> librarian = getLibrarian();
    if (!librarian)
        return nullptr;
    auto collection = TrackCollection::create(librarian, 1, false);
    const DatabaseInterruptor interruptor;
    collection->replaceUniversalIds(universalIds, interruptor);
    return collection;
}

long long Database::getLocalTrackId(long long universalId) const
{
    return m_trackIds.localOf(universalId).value_or(-1);
}

bool Database::holdsTrackUniversalId(long long universalId) const
{
    return m_trackIds.holds(universalId);
}

long long Database::getUniversalListId(long long localId, int listType)
{
    return m_listIds.universalIdOf(ListKey(localId, listType), [this] {
        const std::shared_ptr<Librarian> librarian = m_librarian.lock();
        return librarian ? librarian->takeUniversalListId() : -1LL;
    });
}

bool Database::holdsListUniversalId(long long universalId) const
{
    return m_listIds.holds(universalId);
}

ListKey Database::getListKeyOfUniversalId(long long universalId) const
{
    const std::optional<ListKey> key = m_listIds.localOf(universalId);
    if (!key)
        throw std::out_of_range("Unknown universal list id " + std::to_string(universalId));
    return *key;
}

void Database::removeFileSystemDatabaseFiles()
{
    if ((m_type & FileSystemDatabase) == 0 || m_inMemory)
        return;
    for (int schemaType : {MetaDataSchema, PerformanceDataSchema}) {
        std::error_code error;
        std::filesystem::remove(
            locations::databaseFilePath(m_rootPath, FileSystemDatabase, schemaType), error);
        if (error) {
            log<Warning>() << "Failed to remove filesytem database file:" << error.message();
            return;
        }
    }
}

int Database::clearContents()
{
    int metaDataResult = Success;
    if (std::shared_ptr<DatabaseConnectionInterface> lease = getMetaDataConnection()) {
        metaDataResult = lease->clearDatabase();
        if (metaDataResult != Success)
            log<Warning>() << "Failure while clearing meta data of database: "
                           << lease->getDatabasePath() << " error code: " << metaDataResult;
    }
    int performanceResult = Success;
    if (std::shared_ptr<DatabaseConnectionInterface> lease = getPerformanceDataConnection()) {
        performanceResult = lease->clearDatabase();
        if (performanceResult != Success)
            log<Warning>() << "Failure while clearing performance data of database: "
                           << lease->getDatabasePath() << " error code: " << performanceResult;
    }
    return metaDataResult != Success ? metaDataResult : performanceResult;
}

std::shared_ptr<DatabaseConnectionInterface> Database::createLease(int schemaType)
{
    std::shared_ptr<DatabaseConnectionPool> pool;
    if (schemaType == MetaDataSchema)
        pool = m_metaDataPool;
    else if (schemaType == PerformanceDataSchema)
        pool = m_performanceDataPool;
    if (!pool)
        return nullptr;
    try {
        return std::make_shared<UniqueDatabaseConnection>(logCallback(), pool);
    } catch (const exception& error) {
        log<Warning>() << "No " << (schemaType == MetaDataSchema ? "meta-data" : "performance-data")
                       << " connection to " << m_rootPath << " (error code: " << error.code << ")";
    } catch (const std::exception& error) {
        log<Warning>() << "No connection to " << m_rootPath << ": " << error.what();
    }
    return nullptr;
}

std::shared_ptr<DatabaseConnectionInterface> Database::pinnedOrNewLease(int schemaType)
{
    {
        std::shared_lock<std::shared_mutex> lock(m_leaseLock);
        const auto& leases =
            schemaType == MetaDataSchema ? m_metaDataLeases : m_performanceDataLeases;
        auto it = leases.find(std::this_thread::get_id());
        if (it != leases.end())
            return it->second;
    }
    // The lock is released before the pool is asked: leasing may wait for a free place.
    return createLease(schemaType);
}

std::shared_ptr<DatabaseConnectionInterface> Database::getMetaDataConnection()
{
    return pinnedOrNewLease(MetaDataSchema);
}

std::shared_ptr<DatabaseConnectionInterface> Database::getPerformanceDataConnection()
{
    return pinnedOrNewLease(PerformanceDataSchema);
}

bool Database::isTransactionConnection(const DatabaseConnectionInterface* connection) const
{
    std::shared_lock<std::shared_mutex> lock(m_leaseLock);
    const std::thread::id thread = std::this_thread::get_id();
    for (const auto* leases : {&m_metaDataLeases, &m_performanceDataLeases}) {
        auto it = leases->find(thread);
        if (it != leases->end() && it->second.get() == connection)
            return true;
    }
    return false;
}

bool Database::pinThreadConnections(
    std::thread::id thread, const std::shared_ptr<DatabaseConnectionInterface>& metaData,
    const std::shared_ptr<DatabaseConnectionInterface>& performanceData)
{
    std::unique_lock<std::shared_mutex> lock(m_leaseLock);
    if (m_metaDataLeases.count(thread))
        return false;
    m_metaDataLeases[thread] = metaData;
    m_performanceDataLeases[thread] = performanceData;
    return true;
}

void Database::unpinThreadConnections(std::thread::id thread)
{
    std::shared_ptr<DatabaseConnectionInterface> metaData;
    std::shared_ptr<DatabaseConnectionInterface> performanceData;
    std::unique_lock<std::shared_mutex> lock(m_leaseLock);
    auto meta = m_metaDataLeases.find(thread);
    if (meta != m_metaDataLeases.end()) {
        metaData = std::move(meta->second);
        m_metaDataLeases.erase(meta);
    }
    auto performance = m_performanceDataLeases.find(thread);
    if (performance != m_performanceDataLeases.end()) {
        performanceData = std::move(performance->second);
        m_performanceDataLeases.erase(performance);
    }
    lock.unlock();
    // The leases (when these were the last references) go back to their pools here, unlocked.
}

std::shared_ptr<Database::Transaction> Database::beginTransaction(int* result)
{
    try {
        auto transaction = std::make_shared<Transaction>(shared_from_this());
        if (result)
            *result = Success;
        return transaction;
    } catch (const exception& error) {
        if (result)
            *result = error.code;
    } catch (const std::exception& error) {
        log<Critical>() << "Failed starting transaction: " << error.what();
        if (result)
            *result = PrepareFailed;
    }
    return nullptr;
}

} // namespace librarian
