#include "librarian/Librarian.h"

#include "librarian/Database.h"
#include "librarian/DatabaseFileMigration.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DatabaseConnectionPool.h"
#include "librarian/DatabaseConnectionSqliteVFS.h"
#include "librarian/DatabaseInterruptor.h"
#include "librarian/Device.h"
#include "librarian/DeviceNotification.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/EListType.h"
#include "librarian/FilePaths.h"
#include "librarian/LibraryLocations.h"
#include "librarian/List.h"
#include "librarian/ListHierarchy.h"
#include "librarian/ListNotification.h"
#include "librarian/ListParentList.h"
#include "librarian/MultipleDatabaseConnectionInterface.h"
#include "librarian/MultipleDatabaseConnectionPool.h"
#include "librarian/PerformanceData.h"
#include "librarian/PrivateUseCharacters.h"
#include "librarian/SqliteDialect.h"
#include "librarian/StatementCache.h"
#include "librarian/StatementInterface.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"
#include "librarian/TrackQueryBuilder.h"
#include "librarian/UniqueMultipleDatabaseConnection.h"
#include "librarian/exception.h"
#include "network/files/zulFileFactory.h"
#include "platform/PlatformPaths.h"
#include "statemap/base/Notifier.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <filesystem>

namespace librarian {

namespace fs = std::filesystem;

namespace {

// Kinds kept once per librarian rather than per drive.
bool isSingleKind(int kind)
{
    return kind == FileSystemDatabase || kind == ITunesDatabase || kind == TraktorDatabase ||
           kind == StreamingDatabase || kind == RekordboxDatabase;
}

std::string withoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Joins a root path and a folder text that starts with "/" without doubling the separator.
std::string joinFolder(const std::string& root, const std::string& folder)
{
    if (!root.empty() && root.back() == '/' && !folder.empty() && folder.front() == '/')
        return root + folder.substr(1);
    return root + folder;
}

// The stored path text of a list: every name followed by ";".
std::string listPathText(const std::vector<std::string>& names, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count && i < names.size(); ++i)
        text += names[i] + ";";
    return text;
}

} // namespace

const std::vector<int> Librarian::kDefaultSearchableColumns = {2,  1,  8, 9,  6,  15, 12, 4,  5, 3,
                                                               16, 14, 0, 11, 13, 17, 21, 19, 32};

Librarian::Librarian(LogCallback callback, std::shared_ptr<zulFileFactory> fileFactory,
                     long long seed, std::string temporaryFolder)
    : LoggingObject(std::move(callback), std::string()), m_fileFactory(std::move(fileFactory)),
      m_seed(seed), m_notifier(std::make_shared<zul::Notifier>()),
      m_multiplePool(std::make_shared<MultipleDatabaseConnectionPool>(logCallback(), std::string(),
                                                                      0, MetaDataSchema)),
      m_dateFormat(locations::kDateFormat), m_dateTimeFormat(locations::dateTimeFormat()),
      m_mountRoot(withoutTrailingSeparators(
          platform::PlatformPaths::map(QString::fromLatin1(locations::kMountRoot)).toStdString())),
      m_searchPrototype(std::make_unique<Track>()),
      m_vfs(std::make_shared<DatabaseConnectionSqliteVFS>(logCallback(), m_fileFactory,
                                                          std::move(temporaryFolder)))
{
    setSearchableColumns(kDefaultSearchableColumns);
}

Librarian::~Librarian()
{
    cleanUpFileSystemDatabase();
    // Taken out under the lock, let go of after it.
    std::map<int, std::shared_ptr<Database>> singles;
    std::map<std::string, std::shared_ptr<Database>> streaming;
    std::map<std::string, std::shared_ptr<Database>> perDevice;
    std::map<std::string, std::shared_ptr<Database>> main;
    std::map<std::string, std::shared_ptr<Device>> byPath;
    std::vector<std::shared_ptr<Device>> devices;
    {
        std::unique_lock<std::shared_mutex> lock(m_registryLock);
        singles.swap(m_singleDatabases);
        streaming.swap(m_streamingDatabasesByDevice);
        perDevice.swap(m_perDeviceDatabases);
        main.swap(m_mainDatabases);
        byPath.swap(m_devicesByPath);
        devices.swap(m_devices);
    }
    m_multiplePool.reset();
    m_vfs.reset();
}

std::string Librarian::getVfsName() const
{
    return m_vfs->name();
}

std::string Librarian::getDateFormat() const
{
    std::lock_guard<std::mutex> guard(m_formatMutex);
    return m_dateFormat;
}

std::string Librarian::getDateTimeFormat() const
{
    std::lock_guard<std::mutex> guard(m_formatMutex);
    return m_dateTimeFormat;
}

void Librarian::setDateFormat(const std::string& format)
{
    std::lock_guard<std::mutex> guard(m_formatMutex);
    m_dateFormat = format;
}

void Librarian::setDateTimeFormat(const std::string& format)
{
    std::lock_guard<std::mutex> guard(m_formatMutex);
    m_dateTimeFormat = format;
}

unsigned Librarian::getBpmDecimals() const
{
    std::lock_guard<std::mutex> guard(m_formatMutex);
    return m_bpmDecimals;
}

void Librarian::setBpmDecimals(unsigned decimals)
{
    std::lock_guard<std::mutex> guard(m_formatMutex);
    m_bpmDecimals = decimals;
}

std::function<int()> Librarian::getKeyNotationFunction() const
{
    std::lock_guard<std::mutex> guard(m_formatMutex);
    return m_keyNotationFunction;
}

void Librarian::setKeyNotationFunction(std::function<int()> function)
{
    std::lock_guard<std::mutex> guard(m_formatMutex);
    m_keyNotationFunction = std::move(function);
}

std::vector<int> Librarian::getFilterColumns() const
{
    std::lock_guard<std::mutex> guard(m_formatMutex);
    return m_filterColumns;
}

void Librarian::setFilterColumns(std::vector<int> columns)
{
    std::lock_guard<std::mutex> guard(m_formatMutex);
    m_filterColumns = std::move(columns);
}

void Librarian::setSchemaCreator(SchemaCreator creator)
{
    std::lock_guard<std::mutex> guard(m_formatMutex);
    m_schemaCreator = std::move(creator);
}

SchemaCreator Librarian::getSchemaCreator() const
{
    std::lock_guard<std::mutex> guard(m_formatMutex);
    return m_schemaCreator;
}

// ---- Text search -------------------------------------------------------------------------

void Librarian::setSearchableColumns(const std::vector<int>& columns)
{
    std::lock_guard<std::mutex> guard(m_searchMutex);
    m_excludedSearchColumns.clear();
    // Columns of a kind that cannot be searched are always left out ...
    for (ValueBase* column : m_searchPrototype->getColumns()) {
        if (column && !column->isSearchable())
            m_excludedSearchColumns.push_back(column);
    }
    // ... and so is every track column that was not asked for.
    for (int number = 0; number <= TrackColumnHighest; ++number) {
        if (std::find(columns.begin(), columns.end(), number) == columns.end())
            m_excludedSearchColumns.push_back(&m_searchPrototype->valueForColumn(number));
    }
    m_searchableColumns = columns;
}

std::vector<int> Librarian::getSearchableColumns() const
{
    std::lock_guard<std::mutex> guard(m_searchMutex);
    return m_searchableColumns;
}

std::vector<ValueBase*> Librarian::getExcludedSearchColumns() const
{
    std::lock_guard<std::mutex> guard(m_searchMutex);
    return m_excludedSearchColumns;
}

std::shared_ptr<TrackCollection>
Librarian::searchTracks(const std::vector<std::string>& words, const TrackOrdering& sorting,
                        int databaseMask, const std::shared_ptr<TrackCollection>& searchIn,
                        std::shared_ptr<TrackCollection>& result,
                        const DatabaseInterruptor& interruptor)
{
    std::shared_ptr<TrackCollection> collection = std::move(result);
    if (!collection || !searchIn) {
        log<Warning>() << "Librarian::searchTracks without "
                       << (collection ? "collection to search in" : "result collection");
        return collection;
    }
    const std::shared_ptr<MultipleDatabaseConnectionInterface> lease =
        getMultipleDatabaseConnection();
    if (!lease)
        return collection;
    const int rc = TrackQueryBuilder::findAllContainingTextWithOrderGetUniversalIds(
        *lease, *this, words, getExcludedSearchColumns(), sorting, databaseMask, *searchIn, true,
        collection, interruptor);
    if (rc != Success)
        log<Warning>() << "Track::findAllContainingTextWithOrderGetUniversalIds with error code "
                       << rc;
    return collection;
}

// ---- Track import ------------------------------------------------------------------------

void Librarian::setTrackImportRoutine(TrackImportRoutine routine)
{
    std::unique_lock<std::shared_mutex> lock(m_importLock);
    m_importRoutine = std::move(routine);
}

int Librarian::addTracks(const std::vector<std::string>& paths, int databaseType,
                         const DatabaseInterruptor& interruptor, bool flag)
{
    TrackImportRoutine routine;
    {
        std::shared_lock<std::shared_mutex> lock(m_importLock);
        routine = m_importRoutine;
    }
    if (!routine) {
        log<Warning>() << "Librarian::addTracks: no track import routine is set, " << paths.size()
                       << " files not added";
        return kNoImportRoutine;
    }
    // The copy keeps the interruptor's shared state alive for the whole import.
    const DatabaseInterruptor held = interruptor;
    const int rc = routine(paths, databaseType, held, flag);
    runTracksAddedCallback();
    return rc;
}

void Librarian::setTracksAddedCallback(std::function<void()> callback)
{
    std::unique_lock<std::shared_mutex> lock(m_tracksAddedCallbackLock);
    m_tracksAddedCallback = std::move(callback);
}

void Librarian::clearTracksAddedCallback()
{
    std::unique_lock<std::shared_mutex> lock(m_tracksAddedCallbackLock);
    m_tracksAddedCallback = nullptr;
}

void Librarian::runTracksAddedCallback()
{
    std::shared_lock<std::shared_mutex> lock(m_tracksAddedCallbackLock);
    if (m_tracksAddedCallback)
        m_tracksAddedCallback();
}

// ---- Paths -------------------------------------------------------------------------------

std::string Librarian::getMountRoot() const
{
    std::lock_guard<std::mutex> guard(m_formatMutex);
    return m_mountRoot;
}

void Librarian::setMountRoot(const std::string& mountRoot)
{
    std::lock_guard<std::mutex> guard(m_formatMutex);
    m_mountRoot =
        withoutTrailingSeparators(fs::path(mountRoot).lexically_normal().generic_string());
}

std::string Librarian::getDeviceRootPath(const std::string& path) const
{
    if (locations::isNetworkPath(path))
        return networkRootOfPath(path);
    if (path.empty())
        return std::string();
    const fs::path p(path);
    if (!p.has_root_directory() && (path.size() < 2 || path[1] != ':'))
        return std::string();

    const fs::path mountRoot(getMountRoot());
    auto element = p.begin();
    for (const fs::path& rootElement : mountRoot) {
        if (rootElement.empty())
            continue;
        while (element != p.end() && element->empty())
            ++element;
        if (element == p.end() || *element != rootElement)
            return "/";
        ++element;
    }
    while (element != p.end() && (element->empty() || *element == "."))
        ++element;
    if (element == p.end())
        return "/";
    const std::string candidate = (mountRoot / *element).generic_string();

    struct stat candidateStat
    {
    };
    struct stat rootStat
    {
    };
    const bool candidateKnown = ::stat(candidate.c_str(), &candidateStat) == 0;
    if (candidateKnown && S_ISREG(candidateStat.st_mode))
        return "/";
    // Nothing is mounted when the candidate is the file system's root itself.
    if (candidateKnown && ::stat("/", &rootStat) == 0 && candidateStat.st_dev == rootStat.st_dev &&
        candidateStat.st_ino == rootStat.st_ino)
        return "/";
    return candidate;
}

std::string Librarian::normalizePath(const std::string& path) const
{
    if (locations::isNetworkPath(path))
        return networkRootOfPath(path);
    const std::string root = getDeviceRootPath(path);
    std::size_t skip = 0;
    for (const fs::path& element : fs::path(root)) {
        if (!element.empty())
            ++skip;
    }
    std::string result = root;
    for (const fs::path& element : fs::path(path)) {
        if (element.empty())
            continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        if (element == ".")
            continue;
        if (!result.empty() && result.back() != '/')
            result += '/';
        result += element.generic_string();
    }
    return result;
}

// ---- Registry ----------------------------------------------------------------------------

class Librarian::RegistryWriter
{
public:
    explicit RegistryWriter(Librarian& librarian)
        : m_librarian(librarian), m_lock(librarian.m_registryLock)
    {
        m_librarian.applyPendingRemovals(m_released);
    }
    // Takes the lock only when it is free at once.
    RegistryWriter(Librarian& librarian, std::try_to_lock_t)
        : m_librarian(librarian), m_lock(librarian.m_registryLock, std::try_to_lock)
    {
        if (m_lock)
            m_librarian.applyPendingRemovals(m_released);
    }
    ~RegistryWriter() { unlock(); }
    RegistryWriter(const RegistryWriter&) = delete;
    RegistryWriter& operator=(const RegistryWriter&) = delete;

    explicit operator bool() const { return m_lock.owns_lock(); }
    void unlock()
    {
        if (m_lock.owns_lock())
            m_lock.unlock();
        m_released.clear();
    }
    // Keeps an object the registry let go of until the lock is released.
    void release(std::shared_ptr<void> object) { m_released.push_back(std::move(object)); }
    template <class T>
    void release(const std::vector<std::shared_ptr<T>>& objects)
    {
        m_released.insert(m_released.end(), objects.begin(), objects.end());
    }

private:
    Librarian& m_librarian;
    std::unique_lock<std::shared_mutex> m_lock;
    std::vector<std::shared_ptr<void>> m_released;
};

void Librarian::applyPendingRemovals(std::vector<std::shared_ptr<void>>& released)
{
    if (!m_hasPendingRemovals.load())
        return;
    std::vector<std::shared_ptr<Device>> pending;
    {
        std::lock_guard<std::mutex> guard(m_pendingMutex);
        pending.swap(m_pendingRemovals);
        m_hasPendingRemovals.store(false);
    }
    for (const std::shared_ptr<Device>& device : pending) {
        for (const std::shared_ptr<Database>& database : unregisterDevice(device))
            released.push_back(database);
        released.push_back(device);
    }
}

std::shared_ptr<Device> Librarian::lookupDevice(const std::string& path) const
{
    const std::string key = normalizePath(getDeviceRootPath(path));
    auto it = m_devicesByPath.find(key);
    if (it == m_devicesByPath.end() || !it->second || it->second->isRemoved())
        return nullptr;
    return it->second;
}

std::shared_ptr<Device> Librarian::createDevice(const std::string& path, int deviceKind)
{
    const std::string key = normalizePath(path);
    if (key.empty())
        return nullptr;
    if (lookupDevice(key))
        return nullptr;
    // Throws std::bad_weak_ptr when no shared pointer owns the librarian.
    auto device = std::make_shared<Device>(logCallback(), key, deviceKind, shared_from_this());
    m_devices.push_back(device);
    m_devicesByPath[key] = device;
    return device;
}

std::shared_ptr<Device> Librarian::getOrCreateDevice(const std::string& path, bool& created)
{
    created = false;
    if (std::shared_ptr<Device> device = lookupDevice(path))
        return device;
    std::shared_ptr<Device> device = createDevice(getDeviceRootPath(path), Device::Drive);
    created = device != nullptr;
    return device;
}

std::vector<std::shared_ptr<Database>>
Librarian::unregisterDevice(const std::shared_ptr<Device>& device)
{
    if (!device)
        return {};
    m_devices.erase(std::remove_if(m_devices.begin(), m_devices.end(),
                                   [&](const std::shared_ptr<Device>& listed) {
                                       return listed && *listed == *device;
                                   }),
                    m_devices.end());
    for (auto it = m_devicesByPath.begin(); it != m_devicesByPath.end(); ++it) {
        if (it->second && *it->second == *device) {
            m_devicesByPath.erase(it);
            break;
        }
    }
    const std::vector<std::shared_ptr<Database>> databases = device->getDatabasePointers();
    auto dropEntries = [&](std::map<std::string, std::shared_ptr<Database>>& map) {
        for (auto it = map.begin(); it != map.end();) {
            if (std::find(databases.begin(), databases.end(), it->second) != databases.end())
                it = map.erase(it);
            else
                ++it;
        }
    };
    dropEntries(m_mainDatabases);
    dropEntries(m_perDeviceDatabases);
    dropEntries(m_streamingDatabasesByDevice);
    if (const std::shared_ptr<Database> streaming = device->getDatabase(StreamingDatabase)) {
        auto it = m_singleDatabases.find(StreamingDatabase);
        if (it != m_singleDatabases.end() && it->second == streaming)
            m_singleDatabases.erase(it);
    }
    return databases;
}

void Librarian::postDeviceAdded(const std::shared_ptr<Device>& device)
{
    if (device && m_notifier)
        m_notifier->notify(DeviceNotification::Added{device});
}

// ---- Devices -----------------------------------------------------------------------------

std::shared_ptr<Device> Librarian::getDeviceForPath(const std::string& path) const
{
    RegistryReadLock lock(m_registryLock);
    return lookupDevice(path);
}

std::shared_ptr<Device> Librarian::createDeviceForPath(const std::string& path, int deviceKind)
{
    std::shared_ptr<Device> device;
    {
        RegistryWriter lock(*this);
        device = createDevice(getDeviceRootPath(path), deviceKind);
    }
    postDeviceAdded(device);
    return device;
}

std::shared_ptr<Device> Librarian::getOrCreateDeviceForPath(const std::string& path,
                                                            int databaseKind)
{
    std::shared_ptr<Device> device;
    bool created = false;
    {
        RegistryWriter lock(*this);
        device = getOrCreateDevice(path, created);
    }
    if (created)
        postDeviceAdded(device);
    if (device && !device->hasDatabases()) {
        DatabaseInterruptor interruptor;
        if (!openDeviceDatabase(device, locations::kLibraryFolder, databaseKind, interruptor))
            log<Warning>() << "Failed to create database for: " << device->rootPath();
    }
    return device;
}

int Librarian::removeDeviceForPath(const std::string& path)
{
    std::shared_ptr<Device> device;
    {
        RegistryReadLock lock(m_registryLock);
        device = lookupDevice(path);
    }
    if (!device)
        return 1;
    return removeDevice(device) ? 1 : 0;
}

bool Librarian::removeDevice(const std::shared_ptr<Device>& device)
{
    std::vector<std::shared_ptr<Database>> databases;
    {
        RegistryWriter lock(*this);
        databases = unregisterDevice(device);
        lock.release(device);
    }
    // The pool is told outside the registry lock: dropping its idle connections closes files.
    if (m_multiplePool) {
        for (const std::shared_ptr<Database>& database : databases)
            m_multiplePool->unregisterDatabase(database);
    }
    return true;
}

void Librarian::setDeviceRemovedCallback(std::function<void()> callback)
{
    std::unique_lock<std::shared_mutex> lock(m_deviceRemovedCallbackLock);
    m_deviceRemovedCallback = std::move(callback);
}

void Librarian::clearDeviceRemovedCallback()
{
    std::unique_lock<std::shared_mutex> lock(m_deviceRemovedCallbackLock);
    m_deviceRemovedCallback = nullptr;
}

void Librarian::runDeviceRemovedCallback()
{
    std::shared_lock<std::shared_mutex> lock(m_deviceRemovedCallbackLock);
    if (m_deviceRemovedCallback)
        m_deviceRemovedCallback();
}

void Librarian::notifyDeviceRemoved(const std::shared_ptr<Device>& device)
{
    runDeviceRemovedCallback();
    if (m_notifier)
        m_notifier->notify(DeviceNotification::Removed{device});
}

std::vector<std::weak_ptr<Device>> Librarian::getDevices() const
{
    std::vector<std::weak_ptr<Device>> devices;
    RegistryReadLock lock(m_registryLock);
    devices.reserve(m_devices.size());
    for (const std::shared_ptr<Device>& device : m_devices) {
        if (device && !device->isRemoved())
            devices.push_back(device);
    }
    return devices;
}

std::vector<std::shared_ptr<Device>> Librarian::getDeviceList() const
{
    std::vector<std::shared_ptr<Device>> devices;
    RegistryReadLock lock(m_registryLock);
    devices.reserve(m_devices.size());
    for (const std::shared_ptr<Device>& device : m_devices) {
        if (device && !device->isRemoved())
            devices.push_back(device);
    }
    return devices;
}

std::shared_ptr<Device> Librarian::getDeviceOfDatabase(const Database& database) const
{
    RegistryReadLock lock(m_registryLock);
    for (const std::shared_ptr<Device>& device : m_devices) {
        if (!device || device->isRemoved())
            continue;
        for (const std::shared_ptr<Database>& listed : device->getDatabasePointers()) {
            if (listed && listed->isSameDatabase(database))
                return device;
        }
    }
    return nullptr;
}

std::shared_ptr<Device> Librarian::getCurrentDevice() const
{
    return std::atomic_load(&m_currentDevice);
}

void Librarian::setCurrentDevice(const std::shared_ptr<Device>& device)
{
    std::atomic_store(&m_currentDevice, device);
}

// ---- Databases ---------------------------------------------------------------------------

bool Librarian::openDatabaseFiles(const std::shared_ptr<Database>& database, bool create,
                                  const DatabaseInterruptor& interruptor, std::string* damagedFile)
{
    const std::string metaDataFile =
        locations::databaseFilePath(database->getRootPath(), database->getType(), MetaDataSchema);
    if (!create && !database->isInMemory() && !locations::isNetworkPath(metaDataFile)) {
        std::error_code error;
        if (!fs::exists(metaDataFile, error))
            return false;
    }
    // A database file that is there but empty or not a database at all is a damaged library:
    // SQLite would take an empty file for a new database, and the library would be made anew in
    // its place with a new identity. It is reported as a corrupted database and left as it is.
    if (!database->isInMemory() && !locations::isNetworkPath(metaDataFile)) {
        for (int schemaType : {MetaDataSchema, PerformanceDataSchema}) {
            const std::string file = locations::databaseFilePath(database->getRootPath(),
                                                                 database->getType(), schemaType);
            if (isDamagedDatabaseFile(file)) {
                if (damagedFile)
                    *damagedFile = file;
                return false;
            }
        }
    }
    for (int schemaType : {MetaDataSchema, PerformanceDataSchema}) {
        if (interruptor.isInterrupted())
            return false;
        std::shared_ptr<DatabaseConnectionInterface> lease = database->createLease(schemaType);
        if (!lease || lease->isClosed()) {
            log<Warning>() << "Unable to open database: "
                           << locations::databaseFilePath(database->getRootPath(),
                                                          database->getType(), schemaType);
            return false;
        }
    }
    return true;
}

std::shared_ptr<Database> Librarian::openDeviceDatabase(const std::shared_ptr<Device>& device,
                                                        const std::string& folder, int kind,
                                                        const DatabaseInterruptor& interruptor,
                                                        bool create, bool readOnly,
                                                        bool* migrationFailed)
{
    if (!device || !databaseFileName(kind, MetaDataSchema))
        return nullptr;
    const std::string root = device->rootPath();
    const std::string folderPath = joinFolder(root, folder);
    std::shared_ptr<Database> database;
    std::string damagedFile;
    std::shared_ptr<Database> damaged;
    {
        // One opening per device at a time, without any librarian lock: a slow drive blocks
        // only the callers that want its databases.
        std::lock_guard<std::mutex> opening(device->openMutex());
        for (const std::shared_ptr<Database>& listed : device->getDatabasePointers()) {
            if (Database::matchesTypeAndRootPath(listed, kind, folderPath)) {
                database = listed;
                break;
            }
        }
        if (!database) {
            if (!readOnly && !locations::isNetworkPath(folderPath) &&
                folderPath.find(locations::kInMemoryRoot) == std::string::npos &&
                !migrateDatabaseFiles(folderPath, kind, interruptor)) {
                readOnly = true;
                if (migrationFailed)
                    *migrationFailed = true;
            }
            auto candidate = Database::create(logCallback(), shared_from_this(), kind, folderPath);
            candidate->setReadOnly(readOnly);
            if (openDatabaseFiles(candidate, create, interruptor, &damagedFile))
                database = device->addDatabase(candidate);
            else if (!damagedFile.empty())
                damaged = candidate;
        }
    }
    if (damaged) {
        reportDamagedDatabase(device, damaged, damagedFile);
        return nullptr;
    }
    if (!database)
        return nullptr;
    {
        RegistryWriter lock(*this);
        auto registered = m_devicesByPath.find(root);
        if (device->isRemoved() || registered == m_devicesByPath.end() ||
            registered->second != device) {
            lock.unlock();
            log<Warning>() << "Device left the library while its database was opened: " << root;
            return nullptr;
        }
        if (kind == MainDatabase) {
            m_mainDatabases.emplace(root, database);
        } else if (kind == SeratoDatabase) {
            lock.release(m_perDeviceDatabases[root]);
            m_perDeviceDatabases[root] = database;
        } else if (kind == StreamingDatabase) {
            lock.release(m_streamingDatabasesByDevice[root]);
            m_streamingDatabasesByDevice[root] = database;
        }
    }
    registerWithMultipleConnection(database);
    return database;
}

bool Librarian::migrateDatabaseFiles(const std::string& folderPath, int kind,
                                     const DatabaseInterruptor& interruptor)
{
    DatabaseFileMigration migration(shared_from_this(), folderPath, kind);
    switch (migration.run(interruptor)) {
    case DatabaseFileMigration::Outcome::NoLibrary:
    case DatabaseFileMigration::Outcome::Current: return true;
    case DatabaseFileMigration::Outcome::Migrated:
        log<Info>() << "Migrated database " << migration.originalPath(MetaDataSchema) << " from "
                    << migration.storedVersion().toString();
        return true;
    case DatabaseFileMigration::Outcome::Failed:
        log<Warning>() << "Incompatible database version. Failed to migrate database: "
                       << migration.code() << " (" << migration.message()
                       << "); the library opens read-only";
        return false;
    default: log<Warning>() << migration.message() << "; the library opens read-only"; return false;
    }
}

void Librarian::addMigration(const std::shared_ptr<DatabaseMigrationBase>& step)
{
    if (!step)
        return;
    std::lock_guard<std::mutex> lock(m_migrationsMutex);
    m_migrations.push_back(step);
}

std::vector<std::shared_ptr<DatabaseMigrationBase>> Librarian::getMigrations() const
{
    std::lock_guard<std::mutex> lock(m_migrationsMutex);
    return m_migrations;
}

std::shared_ptr<Database> Librarian::createDatabaseForDevice(const std::shared_ptr<Device>& device,
                                                             const std::string& folder, bool create,
                                                             const DatabaseInterruptor& interruptor)
{
    return openDeviceDatabase(device, folder, MainDatabase, interruptor, create);
}

void Librarian::ensureDatabaseForDevice(const std::shared_ptr<Device>& device, bool create)
{
    if (!device || device->hasDatabases())
        return;
    DatabaseInterruptor interruptor;
    if (!createDatabaseForDevice(device, locations::kLibraryFolder, create, interruptor))
        log<Warning>() << "Failed to create database for: " << device->rootPath();
}

std::shared_ptr<Database>
Librarian::getOrCreateDatabaseForDatabaseRootPath(const std::string& pathOfDatabase)
{
    const std::string key = normalizePath(pathOfDatabase);
    std::shared_ptr<Device> device;
    bool created = false;
    {
        RegistryWriter lock(*this);
        const std::string root = normalizePath(getDeviceRootPath(key));
        auto it = m_mainDatabases.find(root);
        if (it != m_mainDatabases.end() && it->second)
            return it->second;
        device = getOrCreateDevice(key, created);
        if (!device) {
            lock.unlock();
            log<Warning>()
                << "Librarian::getOrCreateDatabaseForDatabaseRootPath(const "
                   "boost::filesystem::path& pathOfDatabase) > unable to find device for path: "
                << key;
            return nullptr;
        }
    }
    if (created)
        postDeviceAdded(device);
    DatabaseInterruptor interruptor;
    return openDeviceDatabase(device, locations::kLibraryFolder, MainDatabase, interruptor);
}

std::shared_ptr<Database> Librarian::getPerDeviceDatabase(const std::string& path)
{
    const std::string root = normalizePath(getDeviceRootPath(path));
    {
        RegistryReadLock lock(m_registryLock);
        auto it = m_perDeviceDatabases.find(root);
        if (it != m_perDeviceDatabases.end())
            return it->second;
    }
    const std::shared_ptr<Device> device = getOrCreateDeviceForPath(root, MainDatabase);
    if (!device)
        return nullptr;
    std::shared_ptr<Database> found;
    for (const std::shared_ptr<Database>& database : device->getDatabasePointers()) {
        if (database && (database->getType() & SeratoDatabase) != 0)
            found = database;
    }
    RegistryWriter lock(*this);
    if (device->isRemoved())
        return nullptr;
    auto it = m_perDeviceDatabases.find(root);
    if (it != m_perDeviceDatabases.end() && it->second)
        return it->second;
    m_perDeviceDatabases[root] = found;
    return found;
}

std::shared_ptr<Database> Librarian::getDatabase(const std::string& path, int kind)
{
    if (kind == MainDatabase)
        return getOrCreateDatabaseForDatabaseRootPath(getDeviceRootPath(path));
    if (kind == SeratoDatabase)
        return getPerDeviceDatabase(path);
    if (isSingleKind(kind))
        return getSingleDatabase(kind);
    return nullptr;
}

std::shared_ptr<Device> Librarian::getOrCreateDeviceWithDatabase(const std::string& path)
{
    getOrCreateDatabaseForDatabaseRootPath(getDeviceRootPath(path));
    return getDeviceForPath(path);
}

bool Librarian::setSingleDatabase(int kind, const std::shared_ptr<Database>& database)
{
    if (!isSingleKind(kind))
        return false;
    std::shared_ptr<Database> previous;
    {
        RegistryWriter lock(*this);
        auto it = m_singleDatabases.find(kind);
        if (it != m_singleDatabases.end())
            previous = it->second;
        if (database)
            m_singleDatabases[kind] = database;
        else if (it != m_singleDatabases.end())
            m_singleDatabases.erase(it);
    }
    if (previous && previous != database)
        removeDatabaseFromMultipleConnection(previous);
    if (database)
        registerWithMultipleConnection(database);
    return true;
}

std::shared_ptr<Database> Librarian::getSingleDatabase(int kind) const
{
    RegistryReadLock lock(m_registryLock);
    auto it = m_singleDatabases.find(kind);
    return it == m_singleDatabases.end() ? nullptr : it->second;
}

void Librarian::cleanUpFileSystemDatabase()
{
    const std::shared_ptr<Database> database = getSingleDatabase(FileSystemDatabase);
    if (database && database->clearContents() != Success)
        log<Warning>() << "Failed to clean up filesystem database";
}

// ---- Multi-database connections ----------------------------------------------------------

bool Librarian::addDatabaseToMultipleConnection(const std::shared_ptr<Database>& database)
{
    if (!database)
        return false;
    const int rc = m_multiplePool->registerDatabase(database);
    if (rc != Success) {
        log<Warning>() << "Failed to attach database to multi-connection (error code: " << rc
                       << ").";
        return false;
    }
    return true;
}

void Librarian::registerWithMultipleConnection(const std::shared_ptr<Database>& database)
{
    if (!database || !m_multiplePool)
        return;
    const int rc = m_multiplePool->registerDatabase(database);
    if (rc != Success && rc != AlreadyRegistered)
        log<Warning>() << "Failed to attach database to multi-connection (error code: " << rc
                       << ").";
}

void Librarian::removeDatabaseFromMultipleConnection(const std::shared_ptr<Database>& database)
{
    if (database)
        m_multiplePool->unregisterDatabase(database);
}

std::shared_ptr<MultipleDatabaseConnectionInterface> Librarian::getMultipleDatabaseConnection()
{
    try {
        return std::make_shared<UniqueMultipleDatabaseConnection>(logCallback(), m_multiplePool);
    } catch (const exception& error) {
        log<Warning>() << "No multi-database connection (error code: " << error.code << ")";
    } catch (const std::exception& error) {
        log<Warning>() << "No multi-database connection: " << error.what();
    }
    return nullptr;
}

// ---- Tracks by path ----------------------------------------------------------------------

std::shared_ptr<Track> Librarian::getTrackByPath(const std::string& path)
{
    std::shared_ptr<Database> database;
    {
        RegistryReadLock lock(m_registryLock);
        const std::shared_ptr<Device> device = lookupDevice(path);
        auto it = device ? m_mainDatabases.find(device->rootPath()) : m_mainDatabases.end();
        if (it != m_mainDatabases.end())
            database = it->second;
    }
    // Asked without the registry lock: the lookup may wait for a connection.
    return database ? database->getTrackByPath(path) : nullptr;
}

std::shared_ptr<Track> Librarian::getTrackByPathInPerDeviceDatabase(const std::string& path)
{
    std::shared_ptr<Database> database;
    {
        RegistryReadLock lock(m_registryLock);
        const std::shared_ptr<Device> device = lookupDevice(path);
        auto it =
            device ? m_perDeviceDatabases.find(device->rootPath()) : m_perDeviceDatabases.end();
        if (it != m_perDeviceDatabases.end())
            database = it->second;
    }
    return database ? database->getTrackByPath(path) : nullptr;
}

std::shared_ptr<Track> Librarian::findTrackByPathOnAllDevices(const std::string& path)
{
    std::vector<std::shared_ptr<Database>> mainDatabases;
    std::vector<std::shared_ptr<Database>> others;
    // Snapshots only: the registry lock is released before any device lock is taken, and no
    // lock is held while a database is asked.
    for (const std::shared_ptr<Device>& device : getDeviceList()) {
        for (const std::shared_ptr<Database>& database : device->getDatabasePointers()) {
            if (!database)
                continue;
            if ((database->getType() & MainDatabase) != 0)
                mainDatabases.push_back(database);
            else
                others.push_back(database);
        }
    }
    std::shared_ptr<Track> result;
    for (const auto* list : {&mainDatabases, &others}) {
        for (const std::shared_ptr<Database>& database : *list) {
            result = database->getTrackByPath(path);
            if (result && !result->isExternalTrack.getValue())
                return result;
        }
    }
    return result;
}

std::shared_ptr<Track> Librarian::getFileSystemTrackByPath(const std::string& path)
{
    const std::shared_ptr<Database> database = getSingleDatabase(FileSystemDatabase);
    return database ? database->getTrackByPath(path) : nullptr;
}

std::shared_ptr<Track> Librarian::getTraktorTrackByPath(const std::string& path)
{
    const std::shared_ptr<Database> database = getSingleDatabase(TraktorDatabase);
    return database ? database->getTrackByPath(path) : nullptr;
}

std::shared_ptr<Track> Librarian::getStreamingTrackByPath(const std::string& path)
{
    const std::shared_ptr<Database> database = getSingleDatabase(StreamingDatabase);
    return database ? database->getTrackByPath(path) : nullptr;
}

std::shared_ptr<Track> Librarian::getStreamingTrackByUri(const std::string& uri)
{
    const std::shared_ptr<Database> database = getSingleDatabase(StreamingDatabase);
    if (!database)
        return nullptr;
    const std::shared_ptr<DatabaseConnectionInterface> lease = database->getMetaDataConnection();
    if (!lease)
        return nullptr;
    const std::shared_ptr<Database> owner = lease->getDatabase();
    if (!owner)
        return nullptr;
    const std::shared_ptr<Track> track = Track::create();
    track->uri.setValue(uri);
    std::vector<std::shared_ptr<Track>> found;
    if (Track::findByColumnValues({&track->uri}, false, *lease, found) != Success || found.empty())
        return nullptr;
    if (found.front() != track)
        found.front()->copyValuesTo(*track);
    track->clearModifiedFlags();
    track->setDatabase(owner);
    track->setUniversalId(owner->getUniversalTrackId(track->id.getValue()));
    return track;
}

std::shared_ptr<Database> Librarian::getDatabaseForUuid(const std::string& uuid)
{
    if (uuid.empty())
        return nullptr;
    std::vector<std::shared_ptr<Database>> candidates;
    for (const std::shared_ptr<Device>& device : getDeviceList()) {
        for (const std::shared_ptr<Database>& database : device->getDatabasePointers())
            candidates.push_back(database);
    }
    {
        RegistryReadLock lock(m_registryLock);
        for (const auto& entry : m_singleDatabases)
            candidates.push_back(entry.second);
    }
    // Asked without any librarian or device lock: reading a uuid the first time leases a
    // connection.
    for (const std::shared_ptr<Database>& database : candidates) {
        if (database && database->getUuid() == uuid)
            return database;
    }
    return nullptr;
}

// ---- Lookups across devices --------------------------------------------------------------

std::shared_ptr<Track> Librarian::getTrackByUniversalId(long long universalTrackId)
{
    for (const std::weak_ptr<Device>& weakDevice : getDevices()) {
        const std::shared_ptr<Device> device = weakDevice.lock();
        if (!device)
            continue;
        for (const std::weak_ptr<Database>& weakDatabase : device->getDatabases()) {
            const std::shared_ptr<Database> database = weakDatabase.lock();
            // The in-memory map answers first: databases that never handed the id out run no SQL.
            if (!database || !database->holdsTrackUniversalId(universalTrackId))
                continue;
            if (std::shared_ptr<Track> track = database->getTrackByUniversalId(universalTrackId))
                return track;
        }
    }
    return nullptr;
}

std::shared_ptr<List> Librarian::getListByUniversalId(long long universalListId)
{
    for (const std::weak_ptr<Device>& weakDevice : getDevices()) {
        const std::shared_ptr<Device> device = weakDevice.lock();
        if (!device)
            continue;
        for (const std::weak_ptr<Database>& weakDatabase : device->getDatabases()) {
            const std::shared_ptr<Database> database = weakDatabase.lock();
            if (!database || !database->holdsListUniversalId(universalListId))
                continue;
            if (std::shared_ptr<List> list = database->getListByUniversalId(universalListId))
                return list;
        }
    }
    return nullptr;
}

std::shared_ptr<PerformanceData>
Librarian::getPerformanceDataByUniversalId(long long universalTrackId)
{
    for (const std::weak_ptr<Device>& weakDevice : getDevices()) {
        const std::shared_ptr<Device> device = weakDevice.lock();
        if (!device)
            continue;
        for (const std::weak_ptr<Database>& weakDatabase : device->getDatabases()) {
            const std::shared_ptr<Database> database = weakDatabase.lock();
            if (!database || !database->holdsTrackUniversalId(universalTrackId))
                continue;
            if (std::shared_ptr<PerformanceData> row =
                    database->getPerformanceDataByUniversalId(universalTrackId))
                return row;
        }
    }
    return nullptr;
}

std::shared_ptr<PerformanceData>
Librarian::getOrCreatePerformanceDataByUniversalId(long long universalTrackId)
{
    if (std::shared_ptr<PerformanceData> stored = getPerformanceDataByUniversalId(universalTrackId))
        return stored;
    for (const std::weak_ptr<Device>& weakDevice : getDevices()) {
        const std::shared_ptr<Device> device = weakDevice.lock();
        if (!device)
            continue;
        for (const std::shared_ptr<Database>& database : device->getDatabasePointers()) {
            if (!database)
                continue;
            const long long localId = database->getLocalTrackId(universalTrackId);
            if (localId == -1)
                continue;
            std::shared_ptr<PerformanceData> created = PerformanceData::create();
            created->id.setValue(localId);
            return created;
        }
    }
    return nullptr;
}

std::shared_ptr<TrackCollection> Librarian::getAllTracks(unsigned databaseMask, int sourceFlags)
{
    std::shared_ptr<TrackCollection> collection =
        TrackCollection::create(weak_from_this().lock(), sourceFlags, true);
    for (const std::weak_ptr<Device>& weakDevice : getDevices()) {
        const std::shared_ptr<Device> device = weakDevice.lock();
        if (!device)
            continue;
        if (const std::shared_ptr<TrackCollection> tracks = device->getAllTracks(databaseMask))
            collection->append(*tracks);
    }
    return collection;
}

bool Librarian::isTrackAvailable(long long universalTrackId) const
{
    for (const std::weak_ptr<Device>& weakDevice : getDevices()) {
        const std::shared_ptr<Device> device = weakDevice.lock();
        if (!device)
            continue;
        for (const std::weak_ptr<Database>& weakDatabase : device->getDatabases()) {
            const std::shared_ptr<Database> database = weakDatabase.lock();
            if (!database || (database->getType() & FileSystemDatabase) != 0)
                continue;
            if (database->holdsTrackUniversalId(universalTrackId))
                return true;
        }
    }
    return false;
}

int Librarian::findCopiesOfTrack(const Track& track, std::vector<long long>& copies)
{
    const std::shared_ptr<Database> own = track.getDatabase();
    if (!own)
        return kTrackDatabaseGone;
    const std::shared_ptr<DatabaseConnectionInterface> ownLease = own->getMetaDataConnection();
    if (!ownLease)
        return Success;
    const std::string uuid = ownLease->getDatabaseUuid();
    const long long localId = track.id.getValue();

    for (const std::weak_ptr<Device>& weakDevice : getDevices()) {
        const std::shared_ptr<Device> device = weakDevice.lock();
        if (!device)
            continue;
        for (const std::shared_ptr<Database>& database : device->getDatabasePointers()) {
            if (!database || database == own)
                continue;
            const std::shared_ptr<DatabaseConnectionInterface> lease =
                database->getMetaDataConnection();
            if (!lease)
                continue;
            Track::findExternalReferencesToTrack(*lease, uuid, localId, copies);
        }
    }
    return Success;
}

// ---- Lists on devices --------------------------------------------------------------------

int Librarian::getListByPath(const std::shared_ptr<Database>& database, int listType,
                             const std::vector<std::string>& path, List& list)
{
    if (path.empty())
        return kEmptyListPath;
    if (!database)
        return kNoDatabase;
    const std::shared_ptr<DatabaseConnectionInterface> lease = database->getMetaDataConnection();
    if (!lease)
        return List::kNoConnectionLeased;
    // The stored path text names the list and its ancestors; the parent link tells roots apart
    // from children of another list that happen to carry the same text.
    std::shared_ptr<StatementInterface> statement;
    const std::string sql = "SELECT " + List::kId + " FROM " + List::kTableName + " WHERE " +
                            List::kType + " = ? AND " + List::kPath + " = ?";
    int rc = lease->createStatement(sql, statement);
    if (rc != Success || !statement)
        return rc != Success ? rc : PrepareFailed;
    long long id = -1;
    {
        std::unique_lock<StatementInterface> lock(*statement);
        rc = statement->bindValues({listType, listPathText(path, path.size())});
        if (rc != Success)
            return rc;
        rc = statement->executeForNextResult();
        if (rc != Success)
            return rc;
        rc = statement->getColumnInt64(0, id);
        if (rc != Success)
            return rc;
    }
    list.id = id;
    list.type = listType;
    rc = list.loadByPrimaryKey(*lease);
    if (rc == Success)
        list.setDatabase(database);
    return rc;
}

int Librarian::getOrCreateListByPath(const std::shared_ptr<Database>& database, int listType,
                                     const std::vector<std::string>& path, bool isFolder,
                                     int position, List& list)
{
    if (path.empty())
        return kEmptyListPath;
    if (!database)
        return kNoDatabase;
    for (const std::string& name : path) {
        if (name.empty() || name.find(';') != std::string::npos)
            return kEmptyListPath;
    }
    const int rc = database->getOrCreateListByPath(listType, path, isFolder, position, list);
    if (rc == Success) {
        list.setDatabase(database);
        list.clearModifiedFlags();
    }
    return rc;
}

int Librarian::moveList(const std::shared_ptr<Device>& device, int listType,
                        const std::vector<std::string>& path, int databaseMask, List& list)
{
    if (!device)
        return kNoDevice;
    for (const std::shared_ptr<Database>& database : device->getDatabasePointers()) {
        if (!database || (database->getType() & databaseMask) == 0)
            continue;
        if (!database->getMetaDataConnection())
            continue;
        return getListByPath(database, listType, path, list);
    }
    return kNoQualifyingDatabase;
}

int Librarian::findListOnDevice(const std::shared_ptr<Device>& device, int listType,
                                const std::vector<std::string>& path, int databaseMask,
                                const std::shared_ptr<List>& list)
{
    if (!device || !list)
        return kNoDevice;
    const int rc = moveList(device, listType, path, databaseMask, *list);
    if (rc != Success)
        return rc;
    // The list remembers the drive it was found on (once per root path).
    list->addDevice(device);
    return Success;
}

int Librarian::createListInDatabase(int listType, const std::shared_ptr<Database>& database,
                                    std::vector<std::string>& path, bool create, int position,
                                    const std::shared_ptr<List>& list, bool makeUnique)
{
    if (path.empty())
        return kEmptyListPath;
    if (!database)
        return kNoDatabase;
    if (!list)
        return kNoDatabase;
    if (makeUnique) {
        const std::string base = path.back();
        List scratch;
        for (int counter = 2; getListByPath(database, listType, path, scratch) == Success;
             ++counter)
            path.back() = base + " " + std::to_string(counter);
    }
    const int rc = getOrCreateListByPath(database, listType, path, create, position, *list);
    if (rc != Success)
        return rc;
    // The returned row follows the changes of its track count.
    if (const std::shared_ptr<Librarian> self = weak_from_this().lock())
        list->subscribeToTrackCountChanges(self);
    return Success;
}

int Librarian::createList(int listType, std::shared_ptr<Database> database,
                          std::vector<std::string>& path, bool create,
                          const std::shared_ptr<List>& list, bool makeUnique)
{
    return createListInDatabase(listType, database, path, create, -1, list, makeUnique);
}

int Librarian::getOrCreateList(int listType, const std::shared_ptr<Database>& database,
                               const std::vector<std::string>& path, bool create, int position,
                               const std::shared_ptr<List>& list)
{
    std::vector<std::string> names = path;
    return createListInDatabase(listType, database, names, create, position, list, false);
}

int Librarian::createHistoryListForCurrentSession(const std::string& name)
{
    std::lock_guard<std::mutex> guard(m_historyListMutex);
    if (std::atomic_load(&m_historyList))
        return Success;
    const std::shared_ptr<Device> device = getCurrentDevice();
    if (!device || !device->hasDatabases())
        return kNoCurrentMainDatabase;
    const std::shared_ptr<Database> database = device->getDatabase(MainDatabase);
    if (!database)
        return kNoCurrentMainDatabase;
    std::shared_ptr<List> list = List::create();
    const int rc = getOrCreateList(HistoryList, database, {name}, false, -1, list);
    if (rc != Success)
        return rc;
    std::atomic_store(&m_historyList, list);
    database->setCurrentHistoryList(list);
    return Success;
}

std::shared_ptr<List> Librarian::getCurrentSessionHistoryList() const
{
    return std::atomic_load(&m_historyList);
}

std::shared_ptr<List> Librarian::getOrCreatePrepareList(const std::shared_ptr<Device>& device)
{
    std::lock_guard<std::mutex> guard(m_prepareListMutex);
    if (!device)
        return nullptr;
    const std::vector<std::shared_ptr<Database>> databases = device->getDatabasePointers();
    if (databases.empty() || !databases.front())
        return nullptr;
    const std::shared_ptr<Database>& database = databases.front();
    if ((database->getType() & AllButStreaming) != 0) {
        if (const std::shared_ptr<DatabaseConnectionInterface> lease =
                database->getMetaDataConnection()) {
            std::shared_ptr<StatementInterface> statement;
            const std::string sql = "SELECT " + List::kId + " FROM " + List::kTableName +
                                    " WHERE " + List::kType + " = ? ORDER BY " + List::kId;
            long long id = -1;
            if (lease->createStatement(sql, statement) == Success && statement) {
                std::unique_lock<StatementInterface> lock(*statement);
                if (statement->bindValues({static_cast<int>(PrepareList)}) == Success &&
                    statement->executeForNextResult() == Success)
                    statement->getColumnInt64(0, id);
            }
            if (id >= 0) {
                std::shared_ptr<List> list = List::create();
                list->id = id;
                list->type = static_cast<int>(PrepareList);
                if (list->loadByPrimaryKey(*lease) == Success) {
                    list->setDatabase(database);
                    list->clearModifiedFlags();
                    return list;
                }
            }
        }
    }
    std::shared_ptr<List> list = List::create();
    if (getOrCreateListByPath(database, PrepareList, {locations::kPrepareListTitle}, false, -1,
                              *list) != Success) {
        log<Warning>() << "Failed to create prepare list for database " << database->getRootPath();
        return nullptr;
    }
    // The creation announced the new list (ListNotification::Added).
    return list;
}

// ---- Corruption --------------------------------------------------------------------------

bool Librarian::isDamagedDatabaseFile(const std::string& path)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return false; // missing: made when asked
    std::ifstream in(path, std::ios::binary);
    char header[16] = {};
    in.read(header, sizeof header);
    static const char kSqliteHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                           'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    return in.gcount() != std::streamsize(sizeof header) ||
           std::memcmp(header, kSqliteHeader, sizeof header) != 0;
}

void Librarian::reportDamagedDatabase(const std::shared_ptr<Device>& device,
                                      const std::shared_ptr<Database>& database,
                                      const std::string& file)
{
    log<Critical>() << "Found corrupted database connection: " << file
                    << " (empty or not a database; left as it is)";
    std::shared_lock<std::shared_mutex> lock(m_corruptedCallbackLock);
    if (device && m_corruptedDeviceCallback)
        m_corruptedDeviceCallback(device);
    if (m_corruptedCallback)
        m_corruptedCallback(database);
}

bool Librarian::closeDatabasePools(const std::shared_ptr<Database>& database)
{
    bool ok = true;
    if (const std::shared_ptr<DatabaseConnectionPool>& pool = database->getMetaDataPool())
        ok = pool->closeAll() && ok;
    if (const std::shared_ptr<DatabaseConnectionPool>& pool = database->getPerformanceDataPool())
        ok = pool->closeAll() && ok;
    return ok;
}

int Librarian::handleCorruptedDatabaseConnection(DatabaseConnectionInterface& connection,
                                                 bool checkFirst)
{
    if (checkFirst && connection.checkIntegrity() == Success)
        return 0;
    log<Critical>() << "Found corrupted database connection: " << connection.getName();
    const std::shared_ptr<Database> database = connection.getDatabase();
    if (!database)
        return 0;

    // The registry lock is never waited for while a writer holds it (the reporting statement
    // may run inside a librarian operation): the device is then marked removed - lookups skip
    // it at once - and the next writer takes it out of the registry.
    std::shared_ptr<Device> device;
    std::vector<std::shared_ptr<Database>> databases;
    {
        RegistryWriter lock(*this, std::try_to_lock);
        if (lock) {
            device = lookupDevice(database->getRootPath());
            if (device)
                databases = unregisterDevice(device);
        } else {
            log<Debug>() << "Librarian::handleCorruptedDatabaseConnection uses defered lock";
            // Readers hold the lock only to copy the registry, never while they wait for
            // anything, so a shared lock is had at once or after such a copy.
            RegistryReadLock readLock(m_registryLock);
            device = lookupDevice(database->getRootPath());
            if (device) {
                device->markRemoved();
                databases = device->getDatabasePointers();
                std::lock_guard<std::mutex> guard(m_pendingMutex);
                m_pendingRemovals.push_back(device);
                m_hasPendingRemovals.store(true);
            }
        }
    }
    if (!device)
        databases.push_back(database);
    // Apply a deferred removal at once when the writer has gone meanwhile.
    if (m_hasPendingRemovals.load())
        RegistryWriter(*this, std::try_to_lock);

    bool ok = true;
    for (const std::shared_ptr<Database>& taken : databases) {
        if (!taken)
            continue;
        removeDatabaseFromMultipleConnection(taken);
        ok = closeDatabasePools(taken) && ok;
    }
    {
        std::shared_lock<std::shared_mutex> lock(m_corruptedCallbackLock);
        if (device && m_corruptedDeviceCallback)
            m_corruptedDeviceCallback(device);
        if (m_corruptedCallback)
            m_corruptedCallback(database);
    }
    return ok ? 1 : 0;
}

int Librarian::handleCorruptedDatabaseConnections(
    const std::vector<DatabaseConnectionInterface*>& connections)
{
    const bool checkFirst = connections.size() > 1;
    for (DatabaseConnectionInterface* connection : connections) {
        if (!connection)
            continue;
        if (handleCorruptedDatabaseConnection(*connection, checkFirst) != 0)
            return 1;
    }
    return 0;
}

void Librarian::setCorruptedDatabaseCallback(
    std::function<void(const std::shared_ptr<Database>&)> callback)
{
    std::unique_lock<std::shared_mutex> lock(m_corruptedCallbackLock);
    m_corruptedCallback = std::move(callback);
}

void Librarian::setCorruptedDeviceCallback(
    std::function<void(const std::shared_ptr<Device>&)> callback)
{
    std::unique_lock<std::shared_mutex> lock(m_corruptedCallbackLock);
    m_corruptedDeviceCallback = std::move(callback);
}

} // namespace librarian
