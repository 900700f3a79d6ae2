// zulStdFile: the local-file implementation of zulFile over QFile. Every operation takes the
// handle's own mutex, so a handle may be used from several threads; separate handles on one path
// (clones, other createFile calls) meet only in the path's master lock.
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
    // EXCLUSIVE; otherwise the master's answer.
    zulFileLock::LockResult lock(zulFileLock::Level level) override;
    zulFileLock::Level lockLevel() override;
    int blockSize() override { return 512; }

private:
    std::mutex m_mutex;
    QFile m_file;
    const std::string m_path;
    std::shared_ptr<zulFileLock> m_lock;
    int m_mode = 0; // the OpenMode bits of the current open, 0 while closed
};
