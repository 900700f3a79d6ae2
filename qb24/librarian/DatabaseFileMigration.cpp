#include "librarian/DatabaseFileMigration.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DatabaseMigrationManagerSqlite.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/LibraryLocations.h"
#include "librarian/LibrarySchema.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

namespace librarian {

namespace fs = std::filesystem;

namespace {

// Flushes a file or a folder (its entries) to the drive; false when it cannot be opened or synced.
bool syncPath(const std::string& path, bool folder)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

std::uint64_t freeBytesOf(const std::string& folder)
{
    struct statvfs info;
    if (::statvfs(folder.c_str(), &info) != 0)
        return 0;
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

// The version of a library file read without writing to it; invalid when it cannot be read.
DatabaseVersion readStoredVersion(const std::string& path)
{
    DatabaseVersion version;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT schemaVersionMajor, schemaVersionMinor, schemaVersionPatch "
                               "FROM Information WHERE id = 1",
                               -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            bool numbers = true;
            for (int column = 0; column < 3; ++column)
                numbers = numbers && sqlite3_column_type(statement, column) != SQLITE_NULL;
            if (numbers)
                version = DatabaseVersion(sqlite3_column_int(statement, 0),
                                          sqlite3_column_int(statement, 1),
                                          sqlite3_column_int(statement, 2));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    return version;
}

// Copies a database file page by page through SQLite's backup API; the text of the failure.
std::string backupFile(const std::string& source, const std::string& target)
{
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    std::string failure;
    if (sqlite3_open_v2(source.c_str(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        failure = "cannot open " + source + ": " + sqlite3_errmsg(from);
    } else if (sqlite3_open_v2(target.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                               nullptr) != SQLITE_OK) {
        failure = "cannot create " + target + ": " + sqlite3_errmsg(to);
    } else if (sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main")) {
        const int stepped = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        if (stepped != SQLITE_DONE)
            failure = "cannot copy " + source + ": " + sqlite3_errstr(stepped);
    } else {
        failure = "cannot copy " + source + ": " + sqlite3_errmsg(to);
    }
    sqlite3_close_v2(from);
    sqlite3_close_v2(to);
    if (failure.empty() && !syncPath(target, false))
        failure = "cannot flush " + target;
    return failure;
}

bool removeIfThere(const std::string& path)
{
    std::error_code error;
    fs::remove(path, error);
    return !error;
}

} // namespace

DatabaseFileMigration::DatabaseFileMigration(std::shared_ptr<Librarian> librarian,
                                             std::string folder, int type)
    : m_librarian(std::move(librarian)), m_folder(std::move(folder)), m_type(type),
      m_freeSpace(&freeBytesOf)
{}

std::string DatabaseFileMigration::originalPath(int schemaType) const
{
    const char* name = databaseFileName(m_type, schemaType);
    return name ? m_folder + "/" + name : std::string();
}

std::string DatabaseFileMigration::copyPath(int schemaType) const
{
    const char* name = databaseFileName(m_type, schemaType);
    return name ? m_folder + "/" + kCopyPrefix + name : std::string();
}

std::string DatabaseFileMigration::markerPath() const
{
    return copyPath(MetaDataSchema) + kMarkerSuffix;
}

void DatabaseFileMigration::removeCopies()
{
    for (int schemaType : {MetaDataSchema, PerformanceDataSchema}) {
        removeIfThere(copyPath(schemaType) + "-journal");
        removeIfThere(copyPath(schemaType));
    }
    syncPath(m_folder, true);
}

void DatabaseFileMigration::recover()
{
    if (originalPath(MetaDataSchema).empty())
        return;
    std::error_code error;
    if (fs::exists(markerPath(), error)) {
        if (m_librarian)
            m_librarian->log<LoggingObject::Info>()
                << "Completing the migration of " << originalPath(MetaDataSchema);
        finishRenames();
        return;
    }
    bool any = false;
    for (int schemaType : {MetaDataSchema, PerformanceDataSchema})
        any = any || fs::exists(copyPath(schemaType), error) ||
              fs::exists(copyPath(schemaType) + "-journal", error);
    if (any) {
        if (m_librarian)
            m_librarian->log<LoggingObject::Info>()
                << "Removing the copies of an unfinished migration of "
                << originalPath(MetaDataSchema);
        removeCopies();
    }
}

bool DatabaseFileMigration::writeMarker()
{
    // The copies are complete and flushed; the marker says so for good.
    for (int schemaType : {MetaDataSchema, PerformanceDataSchema})
        removeIfThere(copyPath(schemaType) + "-journal");
    const std::string marker = markerPath();
    std::FILE* file = std::fopen(marker.c_str(), "wb");
    if (!file)
        return false;
    const std::string text = std::to_string(kSupportedSchemaMajor) + "." +
                             std::to_string(kSupportedSchemaMinor) + "." +
                             std::to_string(kSupportedSchemaPatch) + "\n";
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    return written && closed && syncPath(marker, false) && syncPath(m_folder, true);
}

bool DatabaseFileMigration::finishRenames()
{
    bool renamed = true;
    for (int schemaType : {MetaDataSchema, PerformanceDataSchema}) {
        const std::string copy = copyPath(schemaType);
        std::error_code error;
        if (!fs::exists(copy, error))
            continue; // renamed before an interruption
        if (m_renameHook)
            m_renameHook(schemaType);
        // The original's kept journal (never hot: the original was only read) must not be
        // taken for the new file's.
        removeIfThere(originalPath(schemaType) + "-journal");
        fs::rename(copy, originalPath(schemaType), error);
        if (error) {
            renamed = false;
            if (m_librarian)
                m_librarian->log<LoggingObject::Critical>()
                    << "Failed to put the migrated database in place: " << copy << " ("
                    << error.message() << ")";
            break;
        }
        syncPath(m_folder, true);
    }
    if (renamed) {
        removeIfThere(markerPath());
        syncPath(m_folder, true);
    }
    return renamed;
}

DatabaseFileMigration::Outcome DatabaseFileMigration::run(const DatabaseInterruptor& interruptor)
{
    m_code = 0;
    m_message.clear();
    recover();
    const std::string meta = originalPath(MetaDataSchema);
    const std::string performance = originalPath(PerformanceDataSchema);
    std::error_code error;
    if (meta.empty() || !fs::exists(meta, error))
        return Outcome::NoLibrary;

    const DatabaseVersion target(kSupportedSchemaMajor, kSupportedSchemaMinor,
                                 kSupportedSchemaPatch);
    m_stored = readStoredVersion(meta);
    const bool performanceExists = fs::exists(performance, error);
    const DatabaseVersion performanceVersion =
        performanceExists ? readStoredVersion(performance) : DatabaseVersion();
    // An unreadable file (empty, damaged, no library) is left as it is for the opening to report.
    if (!m_stored.isValid()) {
        m_message = "The schema version of " + meta + " cannot be read";
        return Outcome::Unreadable;
    }
    if (performanceExists && !performanceVersion.isValid()) {
        m_message = "The schema version of " + performance + " cannot be read";
        return Outcome::Unreadable;
    }
    if (m_stored == target && (!performanceExists || performanceVersion == target))
        return Outcome::Current;
    if (target < m_stored || m_stored.major != target.major) {
        m_message = "The library " + meta + " has schema " + m_stored.toString() +
                    ", newer than this program's " + target.toString();
        return Outcome::Newer;
    }

    // Room for the copies and for what the steps add to them.
    std::uintmax_t bytes = fs::file_size(meta, error);
    if (performanceExists)
        bytes += fs::file_size(performance, error);
    const std::uint64_t needed = 2 * static_cast<std::uint64_t>(bytes) + (4u << 20);
    const std::uint64_t available = m_freeSpace ? m_freeSpace(m_folder) : needed;
    if (available < needed) {
        m_message = "Not enough free space to migrate " + meta + ": " + std::to_string(needed) +
                    " bytes needed, " + std::to_string(available) + " free";
        return Outcome::TooLittleSpace;
    }

    // A missing performance file is made anew by the copy's schema and brought to the version.
    std::vector<std::pair<std::string, std::string>> copies{{meta, copyPath(MetaDataSchema)}};
    if (performanceExists)
        copies.emplace_back(performance, copyPath(PerformanceDataSchema));
    for (const auto& [original, copy] : copies) {
        const std::string failure = backupFile(original, copy);
        if (!failure.empty()) {
            removeCopies();
            m_code = 1;
            m_message = "Failed to copy the library for its migration: " + failure;
            return Outcome::Failed;
        }
    }

    m_code = migrateCopies(interruptor);
    if (m_code != Success) {
        removeCopies();
        m_message = "Failed to migrate " + meta + " from " + m_stored.toString() + " (error code " +
                    std::to_string(m_code) + ")";
        return Outcome::Failed;
    }
    if (!writeMarker()) {
        removeCopies();
        removeIfThere(markerPath());
        m_code = 1;
        m_message = "Failed to write the migration marker beside " + meta;
        return Outcome::Failed;
    }
    if (!finishRenames()) {
        m_code = 1;
        m_message = "Failed to put the migrated library in place: " + meta +
                    " (completed at the next opening)";
        return Outcome::Failed;
    }
    return Outcome::Migrated;
}

int DatabaseFileMigration::migrateCopies(const DatabaseInterruptor& interruptor)
{
    if (!m_librarian)
        return DatabaseMigrationManagerSqlite::kNoDatabase;
    std::shared_ptr<Database> database =
        Database::create(m_librarian->logCallback(), m_librarian, m_type, m_folder);
    if (!database)
        return DatabaseMigrationManagerSqlite::kNoDatabase;
    database->setFileNamePrefix(kCopyPrefix);
    int rc = Success;
    {
        std::shared_ptr<DatabaseMigrationManagerInterface> manager =
            createDatabaseMigrationManager(database, 1);
        for (const auto& step : m_librarian->getMigrations())
            manager->addMigration(step);
        if (!manager->isDatabaseUpToDate(interruptor))
            rc = manager->migrateDatabase(interruptor);
        if (rc == Success && !manager->isDatabaseUpToDate(interruptor))
            rc = DatabaseMigrationManagerSqlite::kNoStepForVersion;
    }
    // The migrated files must read back whole.
    for (int schemaType : {MetaDataSchema, PerformanceDataSchema}) {
        if (rc != Success)
            break;
        const auto lease = database->createLease(schemaType);
        rc = lease ? lease->checkIntegrity() : int(LeaseFailed);
    }
    database.reset();
    return rc;
}

} // namespace librarian
