// zulFileLocker: scoped lock on a file handle. The constructor takes the requested level
// (SHARED by default) and throws when it cannot; the destructor drops the handle to NONE.
// Lockers never nest on one handle. Used on one thread at a time; not copied.
#pragma once

#include "network/files/zulFile.h"

#include <exception>
#include <memory>

class zulFileLocker
{
public:
    class RecursiveLockException : public std::exception
    {
    public:
        const char* what() const noexcept override { return "zulFile was already locked"; }
    };
    class LockFailException : public std::exception
    {
    public:
        const char* what() const noexcept override { return "zulFile locking failed"; }
    };

    // file: a reference-counted object that must be a zulFile; level: a zulFileLock::Level.
    // Throws std::runtime_error "No file in zulFileLocker constructor" when file is null, gone
    // or not a zulFile, RecursiveLockException when the file already holds a level, and
    // LockFailException when the level is not granted.
    explicit zulFileLocker(const zul::refptr<zul::refcounted>& file,
                           int level = zulFileLock::SHARED);
    // The same at level SHARED for a file held by a std::shared_ptr.
    explicit zulFileLocker(const std::shared_ptr<zulFile>& file);
    // Unlocks when this locker locked and the file still exists; never throws.
    ~zulFileLocker();

    zulFileLocker(const zulFileLocker&) = delete;
    zulFileLocker& operator=(const zulFileLocker&) = delete;

    bool isLocked() const { return m_locked; }

private:
    void acquire(zulFile& file, int level);

    zul::weakptr<zulFile> m_file;
    std::weak_ptr<zulFile> m_sharedFile;
    bool m_locked = false;
};
