#include "network/files/zulStdFile.h"

#include "network/files/zulFileMasterLock.h"

#include "tables/LoggingCategories.h"

#include <QLoggingCategory>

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
    if (!m_file.open(qtMode)) {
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
    return m_file.remove() ? 0 : -1;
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
    return master->setLevel(*m_lock, level);
}

zulFileLock::Level zulStdFile::lockLevel()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_lock)
        return zulFileLock::NONE;
    std::shared_ptr<zulFileMasterLock> master = m_lock->master();
    return master ? master->level(*m_lock) : zulFileLock::NONE;
}
