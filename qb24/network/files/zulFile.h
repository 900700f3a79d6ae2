// zulFile: the program's file handle - one reference-counted interface for local, cached and
// network files, created closed by path through a zulFileFactory and passed as
// zul::refptr<zulFile>. Implementations serialise their operations with their own mutex, so a
// handle may be used from several threads. Failures are reported by value, never thrown.
#pragma once

#include "network/files/zulFileLock.h"

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"

#include <QtGlobal>

#include <string>

class zulFile : public zul::refcounted
{
public:
    // Bits of the mode passed to open.
    enum OpenMode {
        Append = 0x01,    // writes go to the end of the file
        SeekToEnd = 0x02, // positioned at the end after opening (network files only)
        Binary = 0x04,    // no line-end translation; text mode without it
        Read = 0x08,
        Write = 0x10,
        Truncate = 0x20,
    };
    // Read | Binary: decoders, tag readers, cache sources and read-only databases.
    static constexpr int ReadBinary = Read | Binary;

    ~zulFile() override;

    // The path given at creation; valid while the handle lives.
    virtual const char* path() const = 0;
    // Opens the handle with a set of OpenMode bits; false on failure.
    virtual bool open(int mode) = 0;
    virtual void close() = 0;
    // A new, closed handle on the same file with its own lock handle (level NONE).
    virtual zul::refptr<zulFile> clone() = 0;
    // Bytes read at the current position, 0 at the end, -1 on error.
    virtual qint64 read(char* data, qint64 maxSize) = 0;
    // Bytes written at the current position, -1 on error.
    virtual qint64 write(const char* data, qint64 size) = 0;
    virtual bool seek(qint64 pos) = 0;
    // Pushes written data out: 0 on success, -1 on failure.
    virtual int sync() = 0;
    // Empties write buffers: 0 on success, -1 on failure.
    virtual int flush() = 0;
    virtual qint64 pos() = 0;
    virtual qint64 size() = 0;
    // Opened for reading / for writing.
    virtual bool isReadable() = 0;
    virtual bool isWritable() = 0;
    // Truncates or extends the file.
    virtual bool resize(qint64 size) = 0;
    // Closes and deletes the file: 0 on success, -1 on failure.
    virtual int remove() = 0;
    // Raises or lowers this handle's lock level.
    virtual zulFileLock::LockResult lock(zulFileLock::Level level) = 0;
    virtual zulFileLock::Level lockLevel() = 0;
    // Whether any handle of the file, of this program or of another one, holds RESERVED or
    // EXCLUSIVE: a journal beside a database is then in use, not left over from a crash.
    virtual bool isReservedLockHeld() = 0;
    // pos() >= size().
    bool atEnd() { return pos() >= size(); }
    // Preferred I/O unit in bytes.
    virtual int blockSize() = 0;

    // The part of the file's path after the last "/" (the whole path when it has none); empty
    // when the file is gone.
    static std::string fileName(const zul::weakptr<zulFile>& file);
};
