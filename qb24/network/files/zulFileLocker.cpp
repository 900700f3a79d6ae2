#include "network/files/zulFileLocker.h"

#include <QDebug>

#include <stdexcept>

namespace {
const char* const kNoFile = "No file in zulFileLocker constructor";
}

zulFileLocker::zulFileLocker(const zul::refptr<zul::refcounted>& file, int level)
{
    if (!file)
        throw std::runtime_error(kNoFile);
    // The weak reference observes the object as a file: it resolves to null when it is none.
    m_file = zul::weakptr<zulFile>::fromOther(zul::weakptr<zul::refcounted>(file));
    const zul::refptr<zulFile> strong = m_file.lock();
    if (!strong) {
        m_file.reset();
        throw std::runtime_error(kNoFile);
    }
    acquire(*strong, level);
}

zulFileLocker::zulFileLocker(const std::shared_ptr<zulFile>& file)
{
    if (!file)
        throw std::runtime_error(kNoFile);
    m_sharedFile = file;
    acquire(*file, zulFileLock::SHARED);
}

void zulFileLocker::acquire(zulFile& file, int level)
{
    if (file.lockLevel() != zulFileLock::NONE)
        throw RecursiveLockException();
    if (level < zulFileLock::NONE || level > zulFileLock::EXCLUSIVE ||
        file.lock(static_cast<zulFileLock::Level>(level)) != zulFileLock::SUCCESS)
        throw LockFailException();
    m_locked = true;
}

zulFileLocker::~zulFileLocker()
{
    if (!m_locked)
        return;
    const zul::refptr<zulFile> file = m_file.lock();
    const std::shared_ptr<zulFile> shared = m_sharedFile.lock();
    zulFile* f = file ? file.get() : shared.get();
    if (!f)
        return;
    f->lock(zulFileLock::NONE);
    if (f->lockLevel() != zulFileLock::NONE)
        qCritical() << "Failed to unlock file:" << f->path();
}
