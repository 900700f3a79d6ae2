// librarian::DatabaseConnectionSqliteVFS: the program's own SQLite VFS. Every file SQLite opens
// through it is a zulFile from the librarian's zulFileFactory, and SQLite's lock levels are
// carried out by the file layer's locks, so that databases on removable drives and on other
// units' drives are reached and locked alike. One per librarian; registered (not as the default
// VFS) from construction to destruction. SQLite calls it from any thread that uses a connection.
#pragma once

#include "librarian/LoggingObject.h"

#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <string>

class zulFileFactory;

namespace librarian {

class DatabaseConnectionSqliteVFS : public LoggingObject
{
public:
    // Registers the VFS. Temporary files that SQLite asks for are created with unique names in
    // temporaryFolder (created when missing); empty means the data root's "/tmp".
    DatabaseConnectionSqliteVFS(LogCallback callback, std::shared_ptr<zulFileFactory> fileFactory,
                                std::string temporaryFolder = std::string());
    // Unregisters the VFS.
    ~DatabaseConnectionSqliteVFS() override;
    DatabaseConnectionSqliteVFS(const DatabaseConnectionSqliteVFS&) = delete;
    DatabaseConnectionSqliteVFS& operator=(const DatabaseConnectionSqliteVFS&) = delete;

    // The name the VFS is registered under: "NetworkVirtualFilesystem"; a second VFS alive at
    // the same time in the process (another librarian) gets a numbered name of its own.
    const std::string& name() const { return m_name; }
    sqlite3_vfs* vfs() { return &m_vfs; }
    const std::shared_ptr<zulFileFactory>& fileFactory() const { return m_fileFactory; }
    const std::string& temporaryFolder() const { return m_temporaryFolder; }

    // Creates a new, empty file with a unique name in the temporary folder (atomically, never
    // reusing an existing name) and returns its path; empty on failure.
    std::string createTemporaryFile();

private:
    static int xOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags,
                     int* outFlags);
    static int xDelete(sqlite3_vfs* vfs, const char* name, int syncDir);
    static int xAccess(sqlite3_vfs* vfs, const char* name, int flags, int* result);
    static int xFullPathname(sqlite3_vfs* vfs, const char* name, int outSize, char* out);
    static int xRandomness(sqlite3_vfs* vfs, int bytes, char* out);
    static int xSleep(sqlite3_vfs* vfs, int microseconds);
    static int xCurrentTime(sqlite3_vfs* vfs, double* julianDay);

    std::mutex m_temporaryFileMutex;
    std::shared_ptr<zulFileFactory> m_fileFactory;
    sqlite3_vfs m_vfs;
    std::string m_name;
    std::string m_temporaryFolder;
};

} // namespace librarian
