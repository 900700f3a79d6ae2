#include "network/files/zulFileLock.h"

#include <utility>

zulFileLock::zulFileLock(zulFileMasterLock* master, std::weak_ptr<zulFileMasterLock> weakMaster)
    : m_master(master), m_weakMaster(std::move(weakMaster))
{}

zulFileLock::~zulFileLock() = default;

const char* zulFileLock::levelName(int level)
{
    switch (level) {
    case NONE: return "zulFileLock::Level::NONE";
    case SHARED: return "zulFileLock::Level::SHARED";
    case RESERVED: return "zulFileLock::Level::RESERVED";
    case EXCLUSIVE: return "zulFileLock::Level::EXCLUSIVE";
    default: return "zulFileLock::Level::UNKNOWN";
    }
}

const char* zulFileLock::resultName(int result)
{
    switch (result) {
    case SUCCESS: return "zulFileLock::LockResult::SUCCESS";
    case BUSY: return "zulFileLock::LockResult::BUSY";
    case FAILED: return "zulFileLock::LockResult::FAILED";
    default: return "zulFileLock::LockResult::UNKNOWN";
    }
}
