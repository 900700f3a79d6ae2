// zulFileMasterLock: arbitrates the lock levels of all handles of one path (one master per path
// and factory). Owned by std::shared_ptr; every operation takes the master's mutex, so any thread
// may call it.
#pragma once

#include "network/files/zulFileLock.h"

#include <list>
#include <memory>
#include <mutex>

class zulFileMasterLock : public std::enable_shared_from_this<zulFileMasterLock>
{
public:
    zulFileMasterLock() = default;
    // Drops every listed handle to NONE; handles that outlive the master fail later requests.
    virtual ~zulFileMasterLock();

    zulFileMasterLock(const zulFileMasterLock&) = delete;
    zulFileMasterLock& operator=(const zulFileMasterLock&) = delete;

    // A new lock handle at level NONE, listed with this master. Throws std::bad_weak_ptr when
    // the master is not owned by a std::shared_ptr.
    std::shared_ptr<zulFileLock> createLock();
    // Takes a handle out of the list (its file handle is being destroyed).
    void removeLock(const std::shared_ptr<zulFileLock>& lock);

    // Raises or lowers the handle's level. Keeping or lowering is always granted. Raising is
    // granted against the highest level the other handles hold: against NONE always; against
    // SHARED for SHARED or RESERVED; against RESERVED only for SHARED; never against EXCLUSIVE.
    // A refused request answers BUSY and keeps the level; there is no pending state.
    zulFileLock::LockResult setLevel(zulFileLock& lock, zulFileLock::Level requested);
    zulFileLock::Level level(const zulFileLock& lock);
    // The highest level any handle of the path holds.
    zulFileLock::Level highestLevel();

private:
    std::mutex m_mutex;
    std::list<std::shared_ptr<zulFileLock>> m_locks; // in creation order
};
