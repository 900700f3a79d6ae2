#include "librarian/DatabaseConnectionSqliteVFS.h"

#include "librarian/DatabaseConnectionSqliteVFSFile.h"
#include "librarian/SqliteDialect.h"
#include "network/files/zulFileFactory.h"
#include "platform/PlatformPaths.h"

#include <QDir>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <set>
#include <thread>
#include <unistd.h>

namespace librarian {
namespace {

constexpr int kAllowedNetworkFlags = 0x7D0F;
constexpr int kAllowedLocalFlags = 0x7F1F;
constexpr int kJournalFlags = SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_TEMP_JOURNAL |
                              SQLITE_OPEN_SUBJOURNAL | SQLITE_OPEN_SUPER_JOURNAL;

// Names of the VFS objects alive in the process.
std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::set<std::string>& registeredNames()
{
    static std::set<std::string> names;
    return names;
}

DatabaseConnectionSqliteVFS* self(sqlite3_vfs* vfs)
{
    return static_cast<DatabaseConnectionSqliteVFS*>(vfs->pAppData);
}

} // namespace

DatabaseConnectionSqliteVFS::DatabaseConnectionSqliteVFS(
    LogCallback callback, std::shared_ptr<zulFileFactory> fileFactory, std::string temporaryFolder)
    : LoggingObject(std::move(callback), std::string()), m_fileFactory(std::move(fileFactory))
{
    m_temporaryFolder = temporaryFolder.empty()
                            ? platform::PlatformPaths::map(QStringLiteral("/tmp")).toStdString()
                            : std::move(temporaryFolder);
    {
        std::lock_guard<std::mutex> guard(registryMutex());
        m_name = sqlitedialect::kVfsName;
        for (int n = 2; registeredNames().count(m_name); ++n)
            m_name = std::string(sqlitedialect::kVfsName) + "-" + std::to_string(n);
        registeredNames().insert(m_name);
    }
    std::memset(&m_vfs, 0, sizeof m_vfs);
    m_vfs.iVersion = 1;
    m_vfs.szOsFile = DatabaseConnectionSqliteVFSFile::blockSize();
    m_vfs.mxPathname = 4096;
    m_vfs.zName = m_name.c_str();
    m_vfs.pAppData = this;
    m_vfs.xOpen = &xOpen;
    m_vfs.xDelete = &xDelete;
    m_vfs.xAccess = &xAccess;
    m_vfs.xFullPathname = &xFullPathname;
    m_vfs.xRandomness = &xRandomness;
    m_vfs.xSleep = &xSleep;
    m_vfs.xCurrentTime = &xCurrentTime;
    sqlite3_vfs_register(&m_vfs, 0);
}

DatabaseConnectionSqliteVFS::~DatabaseConnectionSqliteVFS()
{
    sqlite3_vfs_unregister(&m_vfs);
    std::lock_guard<std::mutex> guard(registryMutex());
    registeredNames().erase(m_name);
}

std::string DatabaseConnectionSqliteVFS::createTemporaryFile()
{
    std::lock_guard<std::mutex> guard(m_temporaryFileMutex);
    if (!QDir().mkpath(QString::fromStdString(m_temporaryFolder))) {
        log<Critical>() << "Unable to create the folder of temporary files: " << m_temporaryFolder;
        return std::string();
    }
    std::string pattern = m_temporaryFolder + "/sqlite-XXXXXX.tmp";
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0) {
        log<Critical>() << "Unable to create a temporary file in " << m_temporaryFolder << ": "
                        << std::strerror(errno);
        return std::string();
    }
    ::close(fd);
    return pattern;
}

int DatabaseConnectionSqliteVFS::xOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file,
                                       int flags, int* outFlags)
{
    DatabaseConnectionSqliteVFS* vfsObject = self(vfs);
    file->pMethods = nullptr;
    const bool network = name && sqlitedialect::isNetworkPath(name);
    const int allowed = network ? kAllowedNetworkFlags : kAllowedLocalFlags;
    if (flags & ~allowed) {
        vfsObject->log<Critical>() << "Unsupported flag encountered!: " << (flags & ~allowed);
        return SQLITE_IOERR;
    }
    bool deleteOnClose = (flags & SQLITE_OPEN_DELETEONCLOSE) != 0;
    if ((flags & SQLITE_OPEN_TRANSIENT_DB) && !deleteOnClose) {
        vfsObject->log<Critical>() << "Transient without SQLITE_OPEN_DELETEONCLOSE!";
        deleteOnClose = true;
    }

    const std::shared_ptr<zulFileFactory>& factory = vfsObject->m_fileFactory;
    std::string path;
    bool temporary = false;
    if (name) {
        path = name;
    } else {
        if (!deleteOnClose)
            return SQLITE_ERROR;
        path = vfsObject->createTemporaryFile();
        if (path.empty())
            return SQLITE_CANTOPEN;
        temporary = true;
    }
    if (!factory)
        return SQLITE_CANTOPEN;

    if (!temporary) {
        const bool exists = factory->access(path.c_str(), zulFileFactory::AccessExists);
        if ((flags & SQLITE_OPEN_EXCLUSIVE) && exists)
            return SQLITE_IOERR;
        if (!(flags & SQLITE_OPEN_EXCLUSIVE) && !(flags & SQLITE_OPEN_CREATE) && !exists)
            return SQLITE_CANTOPEN;
    }

    zul::refptr<zulFile> handle = factory->createFile(path.c_str());
    unsigned mode = zulFile::Binary;
    if (flags & SQLITE_OPEN_READWRITE)
        mode |= zulFile::Read | zulFile::Write;
    else if (flags & SQLITE_OPEN_READONLY)
        mode |= zulFile::Read;
    bool opened = handle && handle->open(mode);
    if (!opened && (flags & SQLITE_OPEN_CREATE))
        vfsObject->log<Critical>() << "Should have created the file!";
    if (!opened && handle && (flags & SQLITE_OPEN_READWRITE))
        opened = handle->open(zulFile::Binary | zulFile::Read);

    if (outFlags) {
        if ((flags & kJournalFlags) && (flags & SQLITE_OPEN_READWRITE))
            *outFlags = SQLITE_OPEN_READWRITE;
        else if (opened && handle->isReadable())
            *outFlags = handle->isWritable() ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    }
    if (opened) {
        DatabaseConnectionSqliteVFSFile::construct(file, vfsObject->logCallback(),
                                                   std::move(handle), deleteOnClose);
        return SQLITE_OK;
    }
    if (temporary)
        ::unlink(path.c_str());
    vfsObject->log<Warning>() << "DatabaseConnectionSqliteVFSCallbacks::open > failed " << path;
    return SQLITE_CANTOPEN;
}

int DatabaseConnectionSqliteVFS::xDelete(sqlite3_vfs* vfs, const char* name, int /*syncDir*/)
{
    const std::shared_ptr<zulFileFactory>& factory = self(vfs)->m_fileFactory;
    if (!factory || !factory->access(name, zulFileFactory::AccessExists))
        return SQLITE_IOERR_DELETE_NOENT;
    zul::refptr<zulFile> file = factory->createFile(name);
    if (!file)
        return SQLITE_IOERR;
    return factory->removeFile(file) == 0 ? SQLITE_OK : SQLITE_IOERR_DELETE;
}

int DatabaseConnectionSqliteVFS::xAccess(sqlite3_vfs* vfs, const char* name, int flags, int* result)
{
    const std::shared_ptr<zulFileFactory>& factory = self(vfs)->m_fileFactory;
    switch (flags) {
    case SQLITE_ACCESS_EXISTS:
        *result = factory && factory->access(name, zulFileFactory::AccessExists) ? 1 : 0;
        break;
    case SQLITE_ACCESS_READWRITE:
        *result = factory && factory->access(name, zulFileFactory::AccessReadWrite) ? 1 : 0;
        break;
    case SQLITE_ACCESS_READ:
        *result = factory && factory->access(name, zulFileFactory::AccessRead) ? 1 : 0;
        break;
    default: break;
    }
    return SQLITE_OK;
}

int DatabaseConnectionSqliteVFS::xFullPathname(sqlite3_vfs* /*vfs*/, const char* name, int outSize,
                                               char* out)
{
    if (outSize <= 0)
        return SQLITE_CANTOPEN;
    std::strncpy(out, name, static_cast<std::size_t>(outSize));
    out[outSize - 1] = '\0';
    return SQLITE_OK;
}

int DatabaseConnectionSqliteVFS::xRandomness(sqlite3_vfs* /*vfs*/, int bytes, char* out)
{
    // SQLite asks for randomness only under its PRNG mutex.
    static std::mt19937 generator;
    std::uniform_int_distribution<int> digit(0, 9);
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<char>(digit(generator));
    return 0;
}

int DatabaseConnectionSqliteVFS::xSleep(sqlite3_vfs* /*vfs*/, int microseconds)
{
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
    return 0;
}

int DatabaseConnectionSqliteVFS::xCurrentTime(sqlite3_vfs* /*vfs*/, double* julianDay)
{
    *julianDay = static_cast<double>(std::time(nullptr)) / 86400.0 + 2440587.5;
    return SQLITE_OK;
}

} // namespace librarian
