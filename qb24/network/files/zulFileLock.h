// zulFileLock: the lock handle of one file handle - its lock level and the per-path master lock
// that arbitrates it against the other handles of the path. Also the lock vocabulary (levels and
// results) of every file kind. The level is guarded by the master's mutex; any thread.
#pragma once

#include <memory>

class zulFileMasterLock;

class zulFileLock
{
public:
    // Lock levels, lowest first.
    enum Level { NONE = 0, SHARED = 1, RESERVED = 2, EXCLUSIVE = 3 };
    enum LockResult { SUCCESS = 1, BUSY = 0, FAILED = -1 };

    zulFileLock(zulFileMasterLock* master, std::weak_ptr<zulFileMasterLock> weakMaster);
    virtual ~zulFileLock();

    zulFileLock(const zulFileLock&) = delete;
    zulFileLock& operator=(const zulFileLock&) = delete;

    // Printed names: "zulFileLock::Level::SHARED", "zulFileLock::LockResult::BUSY" ...
    static const char* levelName(int level);
    static const char* resultName(int result);

    // The master, or null once it is gone.
    std::shared_ptr<zulFileMasterLock> master() const { return m_weakMaster.lock(); }

private:
    friend class zulFileMasterLock;

    // Used only after the weak pointer was locked.
    zulFileMasterLock* m_master;
    std::weak_ptr<zulFileMasterLock> m_weakMaster;
    int m_level = NONE; // guarded by the master's mutex
};
