// zulStdFile: the local-file implementation of zulFile over QFile. Every operation takes the
// handle's own mutex, so a handle may be used from several threads; separate handles on one path
// (clones, other createFile calls) meet in the path's master lock. Lock levels are also taken as
// the operating system's advisory locks on the handle's open file, in the byte ranges and order
// that SQLite's own locking uses, so other programs using SQLite on the file (a shell, a second
// player) and this program see each other's locks. Only regular files are opened: a FIFO, a
// device or a folder is refused without blocking.
#pragma once

#include "network/files/zulFile.h"

#include <QFile>

#include <memory>
#include <mutex>
#include <string>

class zulStdFile : public zulFile
{
public:
    // A closed handle on path (UTF-8). lock may be empty (a clone made after its master was
    // gone): such a handle stays at NONE and every lock request fails.
    zulStdFile(const std::string& path, std::shared_ptr<zulFileLock> lock);
    // Closes the file and leaves the master's list.
    ~zulStdFile() override;

    const char* path() const override;
    // Read, Write, Append and Truncate map to the QIODevice modes of the same names; Text is
    // added without Binary; SeekToEnd is ignored. A handle opened for writing starts at the end.
    bool open(int mode) override;
    void close() override;
    zul::refptr<zulFile> clone() override;
    qint64 read(char* data, qint64 maxSize) override;
    qint64 write(const char* data, qint64 size) override;
    bool seek(qint64 pos) override;
    // Both flush the QFile; there is no operating-system sync.
    int sync() override;
    int flush() override;
    qint64 pos() override;
    qint64 size() override;
    bool isReadable() override;
    bool isWritable() override;
    bool resize(qint64 size) override;
    int remove() override;
    // FAILED without a lock handle, once the master is gone, or for a level outside NONE to
    // EXCLUSIVE; BUSY when the master or the operating system refuses the level (another handle
    // or another program holds a lock that conflicts); SUCCESS otherwise.
    zulFileLock::LockResult lock(zulFileLock::Level level) override;
    zulFileLock::Level lockLevel() override;
    bool isReservedLockHeld() override;
    int blockSize() override { return 512; }

private:
    // Moves the operating system's locks of the open file from one level to another; false
    // (with the locks of `from` kept) when another open file holds a conflicting lock.
    bool moveSystemLocks(zulFileLock::Level from, zulFileLock::Level to);

    std::mutex m_mutex;
    QFile m_file;
    const std::string m_path;
    std::shared_ptr<zulFileLock> m_lock;
    int m_mode = 0; // the OpenMode bits of the current open, 0 while closed
    bool m_systemLocks = true; // false once the file system refused advisory locks
};
