// librarian::DatabaseConnectionSqliteVFSFile: one file that SQLite opened through the program's
// VFS. It lives inside SQLite's sqlite3_file block, right after the method pointer, and carries
// the zulFile it reads, writes and locks through. SQLite calls it on the thread of the statement
// that uses its connection (one at a time, under the connection's mutex).
#pragma once

#include "librarian/LoggingObject.h"
#include "network/files/zulFile.h"

#include <sqlite3.h>

namespace librarian {

class DatabaseConnectionSqliteVFSFile : public LoggingObject
{
public:
    // Lock failures in a row that are still answered SQLITE_BUSY; the next one is an I/O error.
    static constexpr int kLockFailuresAnsweredBusy = 4;

    DatabaseConnectionSqliteVFSFile(LogCallback callback, zul::refptr<zulFile> file,
                                    bool deleteOnClose);
    // Closes the file and removes it when it was opened delete-on-close.
    ~DatabaseConnectionSqliteVFSFile() override;

    // The method table of every open file (version 1).
    static const sqlite3_io_methods* ioMethods();
    // Size of the sqlite3_file block SQLite must allocate (szOsFile).
    static int blockSize();
    // Builds the object in SQLite's block and sets the method table.
    static void construct(sqlite3_file* block, LogCallback callback, zul::refptr<zulFile> file,
                          bool deleteOnClose);
    static DatabaseConnectionSqliteVFSFile* fromBlock(sqlite3_file* block);

    int read(void* buffer, int amount, sqlite3_int64 offset);
    int write(const void* buffer, int amount, sqlite3_int64 offset);
    int truncate(sqlite3_int64 size);
    int sync();
    int fileSize(sqlite3_int64* size);
    // xLock and xUnlock: sets the file's lock level to the SQLite level.
    int setLockLevel(int sqliteLevel);
    int checkReservedLock(int* result);
    int fileControl(int op, void* argument);
    int sectorSize();
    int deviceCharacteristics() const;

    const zul::refptr<zulFile>& file() const { return m_file; }
    int lockFailures() const { return m_lockFailures; }

private:
    zul::refptr<zulFile> m_file;
    bool m_deleteOnClose;
    int m_lockFailures = 0;
};

} // namespace librarian
