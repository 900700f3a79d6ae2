#include "network/files/zulFileMasterLock.h"

#include <algorithm>

zulFileMasterLock::~zulFileMasterLock()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    for (const auto& lock : m_locks)
        lock->m_level = zulFileLock::NONE;
    m_locks.clear();
}

std::shared_ptr<zulFileLock> zulFileMasterLock::createLock()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    std::shared_ptr<zulFileMasterLock> self = shared_from_this();
    auto lock = std::make_shared<zulFileLock>(this, self);
    m_locks.push_back(lock);
    return lock;
}

void zulFileMasterLock::removeLock(const std::shared_ptr<zulFileLock>& lock)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_locks.remove(lock);
}

zulFileLock::LockResult zulFileMasterLock::setLevel(zulFileLock& lock, zulFileLock::Level requested)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    const int current = lock.m_level;
    if (requested == current)
        return zulFileLock::SUCCESS;
    if (requested < current) {
        lock.m_level = requested;
        return zulFileLock::SUCCESS;
    }
    int others = zulFileLock::NONE;
    for (const auto& other : m_locks) {
        if (other.get() != &lock)
            others = std::max(others, other->m_level);
    }
    bool grant = false;
    switch (others) {
    case zulFileLock::NONE: grant = true; break;
    case zulFileLock::SHARED:
        grant = requested == zulFileLock::SHARED || requested == zulFileLock::RESERVED;
        break;
    case zulFileLock::RESERVED: grant = requested == zulFileLock::SHARED; break;
    default: grant = false; break;
    }
    if (!grant)
        return zulFileLock::BUSY;
    lock.m_level = requested;
    return zulFileLock::SUCCESS;
}

zulFileLock::Level zulFileMasterLock::highestLevel()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    int highest = zulFileLock::NONE;
    for (const auto& lock : m_locks)
        highest = std::max(highest, lock->m_level);
    return static_cast<zulFileLock::Level>(highest);
}

zulFileLock::Level zulFileMasterLock::level(const zulFileLock& lock)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return static_cast<zulFileLock::Level>(lock.m_level);
}
