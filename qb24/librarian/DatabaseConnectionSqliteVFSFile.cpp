#include "librarian/DatabaseConnectionSqliteVFSFile.h"

#include "network/files/zulStdFile.h"

#include <cstring>
#include <new>

namespace librarian {
namespace {

struct FileBlock
{
    sqlite3_file base;
    alignas(DatabaseConnectionSqliteVFSFile) unsigned char storage[sizeof(
        DatabaseConnectionSqliteVFSFile)];
};

DatabaseConnectionSqliteVFSFile* self(sqlite3_file* file)
{
    return DatabaseConnectionSqliteVFSFile::fromBlock(file);
}

int xClose(sqlite3_file* file)
{
    self(file)->~DatabaseConnectionSqliteVFSFile();
    file->pMethods = nullptr;
    return SQLITE_OK;
}

int xRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    return self(file)->read(buffer, amount, offset);
}

int xWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    return self(file)->write(buffer, amount, offset);
}

int xTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    return self(file)->truncate(size);
}

int xSync(sqlite3_file* file, int /*flags*/)
{
    return self(file)->sync();
}

int xFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    return self(file)->fileSize(size);
}

int xLock(sqlite3_file* file, int level)
{
    return self(file)->setLockLevel(level);
}

int xCheckReservedLock(sqlite3_file* file, int* result)
{
    return self(file)->checkReservedLock(result);
}

int xFileControl(sqlite3_file* file, int op, void* argument)
{
    return self(file)->fileControl(op, argument);
}

int xSectorSize(sqlite3_file* file)
{
    return self(file)->sectorSize();
}

int xDeviceCharacteristics(sqlite3_file* file)
{
    return self(file)->deviceCharacteristics();
}

const sqlite3_io_methods kIoMethods = {
    1, // iVersion
    &xClose,
    &xRead,
    &xWrite,
    &xTruncate,
    &xSync,
    &xFileSize,
    &xLock,
    &xLock, // xUnlock sets the level the same way
    &xCheckReservedLock,
    &xFileControl,
    &xSectorSize,
    &xDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr, // no shared memory
    nullptr,
    nullptr, // no memory mapping
};

int toSqliteLevel(int level)
{
    switch (level) {
    case zulFileLock::NONE: return SQLITE_LOCK_NONE;
    case zulFileLock::SHARED: return SQLITE_LOCK_SHARED;
    case zulFileLock::RESERVED: return SQLITE_LOCK_RESERVED;
    case zulFileLock::EXCLUSIVE: return SQLITE_LOCK_EXCLUSIVE;
    default: return -1;
    }
}

} // namespace

DatabaseConnectionSqliteVFSFile::DatabaseConnectionSqliteVFSFile(LogCallback callback,
                                                                 zul::refptr<zulFile> file,
                                                                 bool deleteOnClose)
    : LoggingObject(std::move(callback), "vfs.file"), m_file(std::move(file)),
      m_deleteOnClose(deleteOnClose)
{}

DatabaseConnectionSqliteVFSFile::~DatabaseConnectionSqliteVFSFile()
{
    if (!m_file)
        return;
    m_file->close();
    if (m_deleteOnClose && m_file->remove() != 0)
        log<Warning>() << "Failed to remove temporary file: " << m_file->path();
    m_file = nullptr;
}

const sqlite3_io_methods* DatabaseConnectionSqliteVFSFile::ioMethods()
{
    return &kIoMethods;
}

int DatabaseConnectionSqliteVFSFile::blockSize()
{
    return static_cast<int>(sizeof(FileBlock));
}

void DatabaseConnectionSqliteVFSFile::construct(sqlite3_file* block, LogCallback callback,
                                                zul::refptr<zulFile> file, bool deleteOnClose)
{
    FileBlock* fileBlock = reinterpret_cast<FileBlock*>(block);
    new (fileBlock->storage)
        DatabaseConnectionSqliteVFSFile(std::move(callback), std::move(file), deleteOnClose);
    block->pMethods = &kIoMethods;
}

DatabaseConnectionSqliteVFSFile* DatabaseConnectionSqliteVFSFile::fromBlock(sqlite3_file* block)
{
    return std::launder(reinterpret_cast<DatabaseConnectionSqliteVFSFile*>(
        reinterpret_cast<FileBlock*>(block)->storage));
}

int DatabaseConnectionSqliteVFSFile::read(void* buffer, int amount, sqlite3_int64 offset)
{
    if (!m_file || !m_file->seek(offset)) {
        std::memset(buffer, 0, static_cast<std::size_t>(amount));
        return SQLITE_IOERR_SHORT_READ;
    }
    const qint64 count = m_file->read(static_cast<char*>(buffer), amount);
    if (count < 0)
        return SQLITE_IOERR_READ;
    if (count == amount)
        return SQLITE_OK;
    std::memset(static_cast<char*>(buffer) + count, 0, static_cast<std::size_t>(amount - count));
    return SQLITE_IOERR_SHORT_READ;
}

int DatabaseConnectionSqliteVFSFile::write(const void* buffer, int amount, sqlite3_int64 offset)
{
    if (!m_file)
        return SQLITE_IOERR_CLOSE;
    if (!m_file->seek(offset))
        return SQLITE_IOERR_SEEK;
    const char* data = static_cast<const char*>(buffer);
    qint64 written = 0;
    while (written < amount) {
        const qint64 count = m_file->write(data + written, amount - written);
        if (count < 0)
            return SQLITE_IOERR_WRITE;
        if (count == 0)
            return SQLITE_FULL;
        written += count;
        if (m_file->pos() != offset + written) {
            // The file layer broke its contract; report an I/O error rather than stop the program.
            log<Critical>() << "Internal logic error! (" << m_file->path() << ": position "
                            << m_file->pos() << " after writing to " << offset + written << ")";
            return SQLITE_IOERR_WRITE;
        }
    }
    return SQLITE_OK;
}

int DatabaseConnectionSqliteVFSFile::truncate(sqlite3_int64 size)
{
    if (!m_file)
        return SQLITE_IOERR_CLOSE;
    return m_file->resize(size) ? SQLITE_OK : SQLITE_IOERR;
}

int DatabaseConnectionSqliteVFSFile::sync()
{
    if (!m_file)
        return SQLITE_IOERR_CLOSE;
    return m_file->flush() == 0 ? SQLITE_OK : SQLITE_IOERR_FSYNC;
}

int DatabaseConnectionSqliteVFSFile::fileSize(sqlite3_int64* size)
{
    if (!m_file)
        return SQLITE_IOERR_CLOSE;
    *size = m_file->size();
    return SQLITE_OK;
}

int DatabaseConnectionSqliteVFSFile::setLockLevel(int sqliteLevel)
{
    zulFileLock::Level level = zulFileLock::NONE;
    switch (sqliteLevel) {
    case SQLITE_LOCK_NONE: level = zulFileLock::NONE; break;
    case SQLITE_LOCK_SHARED: level = zulFileLock::SHARED; break;
    case SQLITE_LOCK_RESERVED: level = zulFileLock::RESERVED; break;
    case SQLITE_LOCK_EXCLUSIVE: level = zulFileLock::EXCLUSIVE; break;
    case SQLITE_LOCK_PENDING: return SQLITE_NOTFOUND;
    default: return SQLITE_BUSY;
    }
    if (!m_file)
        return SQLITE_IOERR_CLOSE;
    const zulFileLock::LockResult result = m_file->lock(level);
    if (result == zulFileLock::SUCCESS) {
        m_lockFailures = 0;
        return SQLITE_OK;
    }
    if (result == zulFileLock::BUSY) {
        m_lockFailures = 0;
        return SQLITE_BUSY;
    }
    ++m_lockFailures;
    if (m_lockFailures <= kLockFailuresAnsweredBusy) {
        log<Critical>() << "Lock failed, but we have only had " << m_lockFailures
                        << " so far, so we'll say BUSY instead of FAILED (level:"
                        << zulFileLock::levelName(level) << ")";
        return SQLITE_BUSY;
    }
    log<Critical>() << "File locking failed ( Error: "
                    << (result == zulFileLock::FAILED ? "zulFileLock::LockResult::FAILED" : "")
                    << ", file: " << m_file->path()
                    << ", requested level:" << zulFileLock::levelName(level) << ")";
    return SQLITE_IOERR;
}

int DatabaseConnectionSqliteVFSFile::checkReservedLock(int* result)
{
    if (!m_file)
        return SQLITE_IOERR_CLOSE;
    // Any connection of this program or of another one: a journal is hot only when nobody holds
    // RESERVED or more, so this must never answer for this connection alone.
    *result = m_file->isReservedLockHeld() ? 1 : 0;
    return SQLITE_OK;
}

int DatabaseConnectionSqliteVFSFile::fileControl(int op, void* argument)
{
    switch (op) {
    case SQLITE_FCNTL_LOCKSTATE: {
        if (!m_file)
            return SQLITE_IOERR_CLOSE;
        const int level = toSqliteLevel(m_file->lockLevel());
        if (level < 0)
            return SQLITE_ERROR;
        *static_cast<int*>(argument) = level;
        return SQLITE_OK;
    }
    case SQLITE_FCNTL_BUSYHANDLER:
    case SQLITE_FCNTL_MMAP_SIZE:
    case SQLITE_FCNTL_PDB: return SQLITE_OK;
    case SQLITE_FCNTL_HAS_MOVED:
        if (!m_file)
            return SQLITE_IOERR_CLOSE;
        *static_cast<int*>(argument) = m_file->isReadable() ? 0 : 1;
        return SQLITE_OK;
    default: return SQLITE_NOTFOUND;
    }
}

int DatabaseConnectionSqliteVFSFile::sectorSize()
{
    return m_file ? m_file->blockSize() : 512;
}

int DatabaseConnectionSqliteVFSFile::deviceCharacteristics() const
{
    // A local file can be deleted while it is open. Were it declared undeletable, SQLite would
    // keep a persistent journal open between transactions, and after another program's
    // transaction (journal deleted at its commit) it would read that program's journal through
    // the descriptor it kept, take it for a hot journal, and roll the other program's committed
    // transaction back.
    if (dynamic_cast<zulStdFile*>(m_file.get()))
        return SQLITE_IOCAP_SEQUENTIAL;
    return SQLITE_IOCAP_SEQUENTIAL | SQLITE_IOCAP_UNDELETABLE_WHEN_OPEN;
}

} // namespace librarian
