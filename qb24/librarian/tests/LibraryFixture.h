// Shared helpers of the library storage tests: a thread-safe log capture, a small test schema,
// a librarian over a temporary folder (with or without the file layer's VFS), the sqlite3 shell
// for damaging and checking files, and a spin-wait for conditions reached by another thread.
#pragma once

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/Librarian.h"
#include "librarian/LoggingObject.h"
#include "testsupport/TempDir.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class zulFileFactory;

namespace libtest {

struct LogRecord
{
    librarian::LoggingObject::Level level;
    std::string prefix;
    std::string message;
};

class LogCapture
{
public:
    librarian::LoggingObject::LogCallback callback();
    std::vector<LogRecord> records() const;
    // Records whose message contains text.
    int count(const std::string& text) const;
    bool contains(const std::string& text) const { return count(text) > 0; }
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<LogRecord> m_records;
};

// Test schema: meta data gets Information (row 1: a uuid, version 1.15.0) and
// Track (id INTEGER primary key, path TEXT unique, title TEXT); performance data gets
// Information and PerformanceData (trackId INTEGER primary key, bpm REAL, deferred foreign key
// parent, which names PerformanceData itself so that a violation can be provoked).
int createTestSchema(librarian::DatabaseConnectionInterface& connection, int schemaType);

// A librarian over a temporary folder with the test schema installed.
class LibraryFixture
{
public:
    explicit LibraryFixture(bool useFileLayer = false);
    ~LibraryFixture();

    std::string path(const std::string& relative) const;
    // A database of `type` in the folder `relative` of the temporary folder.
    std::shared_ptr<librarian::Database> makeDatabase(const std::string& relative, int type = 1);

    qbtest::TempDir dir;
    LogCapture log;
    std::shared_ptr<zulFileFactory> fileFactory;
    std::shared_ptr<librarian::Librarian> librarian;
};

// Runs the sqlite3 shell on `database` with `sql` (and `commands` before it); returns the exit
// code and fills output with its standard output.
int runShell(const QString& database, const QString& sql, QString* output = nullptr);
// "ok" for a sound file (PRAGMA integrity_check through the shell).
QString shellIntegrity(const std::string& database);
// Overwrites page `page` (1-based, 4096 bytes) of a database file with random bytes, or the
// first 100 bytes (the header) with zeros when page is 0, through the shell.
bool damageWithShell(const std::string& database, int page);

// Polls condition (yielding) until it holds; false after the safety timeout (a hung test).
bool waitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Rows of a one-column query as text, through a connection.
std::vector<std::string> column(librarian::DatabaseConnectionInterface& connection,
                                const std::string& sql);

} // namespace libtest
