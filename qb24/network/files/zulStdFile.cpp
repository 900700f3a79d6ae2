#include "network/files/zulStdFile.h"

#include "network/files/zulFileMasterLock.h"

#include "tables/LoggingCategories.h"

#include <QLoggingCategory>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bytes SQLite's own locking uses on a database file: a reader holds a read lock on the shared
// range, a writer about to commit a write lock on the pending byte (which keeps new readers out)
// and then on the shared range, a writer preparing its changes a write lock on the reserved byte.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kReservedByte = kPendingByte + 1;
constexpr off_t kSharedFirst = kPendingByte + 2;
constexpr off_t kSharedSize = 510;

enum class SystemLock { Granted, Busy, Unsupported };

// An advisory lock of the open file description (not of the process), so that the program's own
// handles on one file conflict like separate programs and closing one handle keeps the others'
// locks.
SystemLock systemLock(int fd, short type, off_t start, off_t length)
{
    struct flock lock;
    std::memset(&lock, 0, sizeof(lock));
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return SystemLock::Granted;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EACCES)
            return SystemLock::Busy;
        return SystemLock::Unsupported;
    }
}

// Whether another open file holds a lock that a write lock on the range would meet.
bool otherLockHeld(int fd, off_t start, off_t length)
{
    struct flock lock;
    std::memset(&lock, 0, sizeof(lock));
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return false;
    return lock.l_type != F_UNLCK;
}

// Opens the path without blocking and keeps it only when it is a regular file: opening a FIFO
// for reading would wait for a writer, and a device or folder is no file to read. Returns the
// descriptor (blocking again), or -1 with errno set.
int openRegularFile(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    const int fileFlags = ::fcntl(fd, F_GETFL);
    if (fileFlags == -1 || ::fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK) == -1) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

zulStdFile::zulStdFile(const std::string& path, std::shared_ptr<zulFileLock> lock)
    : m_file(QString::fromStdString(path)), m_path(path), m_lock(std::move(lock))
{}

zulStdFile::~zulStdFile()
{
    m_file.close();
    if (m_lock) {
        if (std::shared_ptr<zulFileMasterLock> master = m_lock->master())
            master->removeLock(m_lock);
    }
}

const char* zulStdFile::path() const
{
    return m_path.c_str();
}

bool zulStdFile::open(int mode)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    QIODevice::OpenMode qtMode = QIODevice::NotOpen;
    if (mode & Read)
        qtMode |= QIODevice::ReadOnly;
    if (mode & Write)
        qtMode |= QIODevice::WriteOnly;
    if (mode & Append)
        qtMode |= QIODevice::Append;
    if (mode & Truncate)
        qtMode |= QIODevice::Truncate;
    if (!(mode & Binary))
        qtMode |= QIODevice::Text;
    // Qt empties a file opened write-only; keep its contents unless Truncate was asked for.
    // Reading stays refused through m_mode.
    if ((mode & Write) && !(mode & (Truncate | Append)))
        qtMode |= QIODevice::ReadOnly;
    // No read-ahead buffer: other handles of the path (other database connections, a tag
    // writer) change the file between our reads, and a buffered handle would serve stale bytes.
    qtMode |= QIODevice::Unbuffered;
    // Append writes as WriteOnly does.
    const bool writes = qtMode & (QIODevice::WriteOnly | QIODevice::Append);
    int flags = 0;
    if ((qtMode & QIODevice::ReadOnly) && writes)
        flags = O_RDWR;
    else if (writes)
        flags = O_WRONLY;
    else
        flags = O_RDONLY;
    if (writes)
        flags |= O_CREAT;
    if (qtMode & QIODevice::Truncate)
        flags |= O_TRUNC;
    if (qtMode & QIODevice::Append)
        flags |= O_APPEND;
    const int fd = openRegularFile(m_path, flags);
    if (fd < 0) {
        qCDebug(lcFileStd) << "Failed to open file (" << m_file.fileName()
                           << "). Error message is:"
                           << (errno == EINVAL ? "not a regular file" : std::strerror(errno));
        return false;
    }
    if (!m_file.open(fd, qtMode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        qCDebug(lcFileStd) << "Failed to open file (" << m_file.fileName()
                           << "). Error message is:" << m_file.errorString();
        return false;
    }
    m_mode = mode;
    if (qtMode & QIODevice::WriteOnly)
        m_file.seek(m_file.size());
    return true;
}

void zulStdFile::close()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_file.close();
    m_mode = 0;
}

zul::refptr<zulFile> zulStdFile::clone()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    std::shared_ptr<zulFileLock> lock;
    if (m_lock) {
        if (std::shared_ptr<zulFileMasterLock> master = m_lock->master())
            lock = master->createLock();
    }
    return zul::refptr<zulFile>(new zulStdFile(m_path, std::move(lock)));
}

qint64 zulStdFile::read(char* data, qint64 maxSize)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_file.isOpen() || !(m_mode & Read))
        return -1;
    return m_file.read(data, maxSize);
}

qint64 zulStdFile::write(const char* data, qint64 size)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    const qint64 written = m_file.write(data, size);
    if (written < 0) {
        qCCritical(lcFileStd) << "Failed writing to file " << m_path.c_str()
                              << ": Error:" << m_file.errorString();
    }
    return written;
}

bool zulStdFile::seek(qint64 pos)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_file.isOpen())
        return false;
    return m_file.seek(pos);
}

int zulStdFile::sync()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_file.flush() ? 0 : -1;
}

int zulStdFile::flush()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_file.flush() ? 0 : -1;
}

qint64 zulStdFile::pos()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_file.pos();
}

qint64 zulStdFile::size()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_file.size();
}

bool zulStdFile::isReadable()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_file.isReadable() && (m_mode & Read);
}

bool zulStdFile::isWritable()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_file.isWritable();
}

bool zulStdFile::resize(qint64 size)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_file.resize(size);
}

int zulStdFile::remove()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_file.isOpen())
        m_file.close();
    m_mode = 0;
    return ::unlink(m_path.c_str()) == 0 ? 0 : -1;
}

zulFileLock::LockResult zulStdFile::lock(zulFileLock::Level level)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    const int requested = level;
    if (requested < zulFileLock::NONE || requested > zulFileLock::EXCLUSIVE || !m_lock)
        return zulFileLock::FAILED;
    std::shared_ptr<zulFileMasterLock> master = m_lock->master();
    if (!master)
        return zulFileLock::FAILED;
    const zulFileLock::Level previous = master->level(*m_lock);
    const zulFileLock::LockResult result = master->setLevel(*m_lock, level);
    if (result != zulFileLock::SUCCESS || previous == level)
        return result;
    if (!moveSystemLocks(previous, level)) {
        // Lowering is always granted: the handle is back where it was.
        master->setLevel(*m_lock, previous);
        return zulFileLock::BUSY;
    }
    return zulFileLock::SUCCESS;
}

bool zulStdFile::moveSystemLocks(zulFileLock::Level from, zulFileLock::Level to)
{
    const int fd = m_file.isOpen() ? m_file.handle() : -1;
    if (fd < 0 || !m_systemLocks)
        return true;
    auto refused = [&](SystemLock answer) {
        if (answer != SystemLock::Unsupported)
            return answer == SystemLock::Busy;
        // A file system without advisory locks: the program's own arbitration is all there is.
        if (m_systemLocks) {
            qCWarning(lcFileStd) << "The file system of" << m_path.c_str()
                                 << "has no advisory locks; other programs will not see this "
                                    "program's locks:"
                                 << std::strerror(errno);
            m_systemLocks = false;
        }
        return false;
    };
    if (to < from) {
        if (to == zulFileLock::NONE) {
            systemLock(fd, F_UNLCK, kPendingByte, kSharedFirst + kSharedSize - kPendingByte);
            return true;
        }
        // Down to SHARED: a read lock on the shared range, nothing else.
        systemLock(fd, F_RDLCK, kSharedFirst, kSharedSize);
        systemLock(fd, F_UNLCK, kPendingByte, 2);
        return true;
    }
    if (from == zulFileLock::NONE) {
        // A new reader waits while a writer is about to commit (the pending byte).
        const SystemLock pending = systemLock(fd, F_RDLCK, kPendingByte, 1);
        if (refused(pending))
            return false;
        const SystemLock shared = systemLock(fd, F_RDLCK, kSharedFirst, kSharedSize);
        if (pending == SystemLock::Granted)
            systemLock(fd, F_UNLCK, kPendingByte, 1);
        if (refused(shared))
            return false;
        if (!m_systemLocks)
            return true;
    }
    if (to >= zulFileLock::RESERVED && from < zulFileLock::RESERVED) {
        if (refused(systemLock(fd, F_WRLCK, kReservedByte, 1))) {
            if (from == zulFileLock::NONE)
                systemLock(fd, F_UNLCK, kSharedFirst, kSharedSize);
            return false;
        }
        if (!m_systemLocks)
            return true;
    }
    if (to == zulFileLock::EXCLUSIVE) {
        // The pending byte stays taken when the readers are not gone yet, so no new reader
        // comes while the writer waits (SQLite's writers do the same); lowering releases it.
        if (refused(systemLock(fd, F_WRLCK, kPendingByte, 1)) ||
            refused(systemLock(fd, F_WRLCK, kSharedFirst, kSharedSize))) {
            if (from < zulFileLock::RESERVED)
                systemLock(fd, F_UNLCK, kReservedByte, 1);
            if (from == zulFileLock::NONE)
                systemLock(fd, F_UNLCK, kPendingByte, kSharedFirst + kSharedSize - kPendingByte);
            return false;
        }
    }
    return true;
}

bool zulStdFile::isReservedLockHeld()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_lock) {
        if (std::shared_ptr<zulFileMasterLock> master = m_lock->master()) {
            if (master->highestLevel() > zulFileLock::SHARED)
                return true;
        }
    }
    const int fd = m_file.isOpen() ? m_file.handle() : -1;
    return fd >= 0 && m_systemLocks && otherLockHeld(fd, kReservedByte, 1);
}

zulFileLock::Level zulStdFile::lockLevel()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_lock)
        return zulFileLock::NONE;
    std::shared_ptr<zulFileMasterLock> master = m_lock->master();
    return master ? master->level(*m_lock) : zulFileLock::NONE;
}
