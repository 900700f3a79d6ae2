#include "librarian/DatabaseConnectionSqlite.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionSqliteVFS.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/EscapeLikePattern.h"
#include "librarian/Information.h"
#include "librarian/Librarian.h"
#include "librarian/LibrarySchema.h"
#include "librarian/SqliteDialect.h"
#include "librarian/SqliteFunctions.h"
#include "librarian/StatementSqlite.h"
#include "librarian/ValueToStringHelperSqLite.h"
#include "librarian/exception.h"
#include "network/files/zulFileFactory.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

namespace librarian {
namespace {

namespace fs = std::filesystem;
using namespace sqlitedialect;

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Number of the next shared in-memory database name.
int g_memoryDatabaseCounter = 1;

std::string nextMemoryDatabaseName()
{
    std::lock_guard<std::mutex> guard(memoryDatabaseMutex());
    return "file:memdb" + std::to_string(g_memoryDatabaseCounter++) + "?mode=memory&cache=shared";
}

} // namespace

DatabaseConnectionSqlite::DatabaseConnectionSqlite(LogCallback callback, int schemaType,
                                                   std::string path,
                                                   const std::shared_ptr<Database>& database,
                                                   bool inMemory)
    : DatabaseConnectionInterface(std::move(callback), std::string()), m_path(std::move(path)),
      m_schemaType(schemaType), m_database(database)
{
    openDatabaseConnection(inMemory);
}

DatabaseConnectionSqlite::~DatabaseConnectionSqlite()
{
    if (m_open.load() && !m_temporary && !isNetworkPath(m_path))
        setJournalMode("DELETE");
    releaseDatabaseConnection();
}

// ---------------------------------------------------------------------------------------------
// Opening

void DatabaseConnectionSqlite::openDatabaseConnection(bool inMemory)
{
    {
        std::lock_guard<std::mutex> guard(m_connectionMutex);
        if (m_database.expired() || !openHandle(inMemory))
            return;
    }
    // Runs while the connection is still being made, so nothing else reaches it; without the
    // connection mutex, because a corrupted file found here closes the database's pools.
    configureOpenedConnection();
}

bool DatabaseConnectionSqlite::openHandle(bool inMemory)
{
    bool useVfs = false;
    std::string vfsName;
    const std::shared_ptr<Database> database = m_database.lock();
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    // A library that could not be brought to the current schema is read as it is, never written.
    if (database && database->isReadOnly())
        flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX;
    std::string name;
    if (inMemory || m_path == ":memory:") {
        // A shared in-memory database: opened as a URI, so no file is made for it.
        name = m_path.find("file:memdb") != std::string::npos ? m_path : nextMemoryDatabaseName();
        flags |= SQLITE_OPEN_URI;
        m_temporary = true;
    } else {
        const std::shared_ptr<Librarian> librarian = database ? database->getLibrarian() : nullptr;
        if (!librarian) {
            log<Critical>() << "DatabaseConnectionSqlite::openDatabaseConnection(...) > unable to "
                               "retrieve Librarian from database";
            throw exception(NoLibrarian, "Unable to retrieve Librarian from database");
        }
        if (!isNetworkPath(m_path)) {
            std::error_code error;
            const fs::path file(m_path);
            const fs::path folder = fs::is_directory(file, error) ? file : file.parent_path();
            error.clear();
            if (!folder.empty() && !fs::exists(folder, error)) {
                error.clear();
                fs::create_directories(folder, error);
                if (error)
                    throw exception(DirectoryCreationFailed,
                                    "Unable to create directory: " + folder.string() + " (" +
                                        error.message() + ")");
            }
        }
        useVfs = librarian->getFileFactory() != nullptr;
        if (useVfs) {
            m_vfs = librarian->getVfs();
            vfsName = m_vfs->name();
        }
        name = m_path;
    }

    sqlite3* handle = nullptr;
    const int rc =
        sqlite3_open_v2(name.c_str(), &handle, flags, useVfs ? vfsName.c_str() : nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
        sqlite3_close_v2(handle);
        log<Critical>() << "Failed to open connection: " << message;
        if (useVfs)
            throw exception(OpenFailed,
                            "Unable to open vfs connection: " + m_path + " with error " + message);
        if (!m_temporary)
            throw exception(OpenFailed, "Unable to open database connection: " + m_path +
                                            " with error " + message);
        return false;
    }
    {
        std::lock_guard<std::mutex> handleGuard(m_handleMutex);
        m_handle = handle;
    }
    m_openedName = name;
    m_open.store(true);
    return true;
}

void DatabaseConnectionSqlite::configureOpenedConnection()
{
    // The busy retry comes first: another connection or program may hold the file's locks
    // while this one reads its journal mode and schema.
    if (sqlite3_busy_handler(m_handle, &sqliteBusyHandler, this) != SQLITE_OK)
        log<Critical>() << "Unable to set busy handler to database";

    const std::shared_ptr<Database> owner = getDatabase();
    const bool readOnly = owner && owner->isReadOnly();
    if (readOnly) {
        // Nothing is written into a library opened read-only: no journal change, no schema, no
        // uuid, no index.
        if (sqlite3_create_function_v2(m_handle, "REGEXP", 2, SQLITE_ANY, nullptr,
                                       &sqliteRegexpFunction, nullptr, nullptr,
                                       nullptr) != SQLITE_OK)
            log<Critical>() << "Database unable to inject REGEXP function. "
                            << sqlite3_errmsg(m_handle);
        execute("PRAGMA foreign_keys = ON", {});
        // A file of a newer major schema is not used, read-only or not.
        if (tableOrViewExists("Information") &&
            getDatabaseVersion().major > kSupportedSchemaMajor) {
            log<Critical>() << "The schema of database " << m_path
                            << " is newer than this program reads; the database is not used";
            releaseDatabaseConnection();
            return;
        }
        readUuidOfInformationRow();
        return;
    }

    // Journal mode PERSIST while open.
    std::string mode;
    int rc = getJournalMode(mode);
    if (rc == Success && upper(mode) != "PERSIST") {
        rc = setJournalMode("PERSIST");
        if (rc != Success)
            log<Warning>() << "Failed to set expected journal mode";
    }
    std::string now;
    if (getJournalMode(now) == Success)
        log<Debug>() << "Journal mode now:" << now;
    if (rc != Success)
        return;

    // Foreign keys.
    std::shared_ptr<StatementInterface> foreignKeys;
    rc = createStatement("PRAGMA foreign_keys = ON", foreignKeys);
    if (rc != Success) {
        log<Critical>() << "Failed to enable foreign keys of database: " << m_path
                        << " (Error code: " << rc << ")";
        return;
    }
    {
        std::unique_lock<StatementInterface> lock(*foreignKeys);
        if (foreignKeys->execute() != Success)
            return;
    }
    // A row that an INSERT OR REPLACE removes runs its delete triggers, so that the entry counts
    // of the lists stay exact.
    if (execute("PRAGMA recursive_triggers = ON", {}) != Success)
        log<Warning>() << "Failed to enable recursive triggers of database: " << m_path;

    if (sqlite3_create_function_v2(m_handle, "REGEXP", 2, SQLITE_ANY, nullptr,
                                   &sqliteRegexpFunction, nullptr, nullptr, nullptr) != SQLITE_OK) {
        log<Critical>() << "Database unable to inject REGEXP function. "
                        << sqlite3_errmsg(m_handle);
        return;
    }

    // The schema of a new database: one without any table yet. Openers of a new file race, so
    // the schema is made under the write lock and only by the one that still finds it empty.
    if (!isNetworkPath(m_path) && hasEmptySchema()) {
        if (m_schemaType != 0 && m_schemaType != 1) {
            log<Warning>() << "Database schema not supported yet!";
        } else if (createSchema() != Success) {
            if (m_schemaType == 0)
                log<Critical>() << "Failed to check the existing tables of the meta data database";
            else
                log<Critical>()
                    << "Failed to check the existing tables of the performance database";
        }
    }

    // The database uuid of the Information row.
    if (!tableOrViewExists("Information"))
        return;
    // Every opened library file must have its Information row and name a schema this program
    // can read; a file of a newer schema is left as it was and not used. Other failures of the
    // check are reported and leave the file usable (an older file is brought forward later).
    const int check = ensureInformationRow(*this);
    if (check == kSchemaTooNew) {
        log<Critical>() << "The schema of database " << m_path
                        << " is newer than this program reads; the database is not used";
        if (!m_temporary && !isNetworkPath(m_path))
            setJournalMode("DELETE");
        releaseDatabaseConnection();
        return;
    }
    if (check != Success)
        log<Warning>() << "Failed to check the Information row of database: " << m_path
                       << " (Error code: " << check << ")";
    // The library's own sort index on the meta data of a writable main database.
    const std::shared_ptr<Database> database = getDatabase();
    if (m_schemaType == 0 && database && database->getType() == MainDatabase &&
        !isNetworkPath(m_path) && tableOrViewExists("MetaData")) {
        const int indexed = createOwnIndexes(*this);
        if (indexed != Success)
            log<Info>() << "The sort index of database " << m_path
                        << " could not be made (error code: " << indexed << ")";
    }
    readUuidOfInformationRow();
}

void DatabaseConnectionSqlite::readUuidOfInformationRow()
{
    if (!tableOrViewExists("Information"))
        return;
    std::shared_ptr<StatementInterface> uuid = getCachedStatement("Information", kUuidSelectId);
    if (!uuid) {
        if (createStatement("SELECT uuid FROM Information WHERE id = ?", uuid) != Success)
            return;
        cacheStatement("Information", kUuidSelectId, uuid);
    }
    std::unique_lock<StatementInterface> lock(*uuid);
    uuid->bindValue(ValueVariant(1), 1);
    if (uuid->executeForNextResult() == Success) {
        std::string text;
        if (uuid->getColumnString(0, text) == Success)
            setDatabaseUuid(text);
    }
}

bool DatabaseConnectionSqlite::hasEmptySchema()
{
    std::shared_ptr<StatementInterface> statement;
    if (createStatement("SELECT COUNT(*) FROM sqlite_master", statement) != Success)
        return false;
    std::unique_lock<StatementInterface> lock(*statement);
    int count = -1;
    if (statement->executeForNextResult() != Success ||
        statement->getColumnInt(0, count) != Success)
        return false;
    return count == 0;
}

int DatabaseConnectionSqlite::createSchema()
{
    const std::shared_ptr<Librarian> librarian = getLibrarian();
    const SchemaCreator creator = librarian ? librarian->getSchemaCreator() : SchemaCreator();
    if (!creator)
        return Success;
    int rc = beginTransaction();
    if (rc != Success)
        return rc;
    if (hasEmptySchema())
        rc = creator(*this, m_schemaType);
    if (rc == Success)
        rc = endTransaction();
    if (rc != Success && isInTransaction())
        rollbackTransaction();
    return rc;
}

// ---------------------------------------------------------------------------------------------
// Closing

int DatabaseConnectionSqlite::releaseDatabaseConnection()
{
    std::lock_guard<std::mutex> guard(m_connectionMutex);
    clearStatementCache();
    if (!m_open.load()) {
        log<Debug>() << "Called DatabaseConnectionSqlite::releaseDatabaseConnection (" << m_path
                     << ") which was already closed!";
        return Success;
    }
    endTransactionState(true);

    if (m_temporary) {
        const char* opened = m_handle ? sqlite3_db_filename(m_handle, "main") : nullptr;
        const std::string fileName = opened ? opened : "";
        int rc = SQLITE_OK;
        {
            std::lock_guard<std::mutex> handleGuard(m_handleMutex);
            rc = sqlite3_close_v2(m_handle);
            if (rc == SQLITE_OK)
                m_handle = nullptr;
        }
        if (rc != SQLITE_OK)
            log<Critical>() << "Failure while closing database: " << sqlite3_errmsg(m_handle);
        else
            m_open.store(false);
        std::error_code error;
        if (!fileName.empty() && fs::exists(fs::path(fileName), error)) {
            fs::remove(fs::path(fileName), error);
            if (error)
                log<Critical>() << "Failed to remove temporary database: " << error.message();
        }
        return Success;
    }

    if (m_handle) {
        std::lock_guard<std::mutex> handleGuard(m_handleMutex);
        if (sqlite3_close_v2(m_handle) != SQLITE_OK) {
            log<Critical>() << "Failure while closing database " << m_path << ":"
                            << sqlite3_errmsg(m_handle);
            return CloseFailed;
        }
        m_handle = nullptr;
    }
    m_open.store(false);
    log<Debug>() << "Closed database " << m_path;
    return Success;
}

bool DatabaseConnectionSqlite::isClosed()
{
    return !m_open.load();
}

int DatabaseConnectionSqlite::interrupt()
{
    std::lock_guard<std::mutex> guard(m_handleMutex);
    if (m_handle)
        sqlite3_interrupt(m_handle);
    if (m_integrityHandle)
        sqlite3_interrupt(m_integrityHandle);
    return Success;
}

void DatabaseConnectionSqlite::setInterruptHeld(bool held)
{
    if (held)
        m_interruptHolds.fetch_add(1);
    else if (m_interruptHolds.fetch_sub(1) <= 0)
        m_interruptHolds.fetch_add(1);
}

// ---------------------------------------------------------------------------------------------
// Statements

int DatabaseConnectionSqlite::createStatement(const std::string& sql,
                                              std::shared_ptr<StatementInterface>& statement)
{
    if (!m_open.load())
        return NotOpen;
    try {
        statement = std::make_shared<StatementSqlite>(logCallback(), sql, *this);
        return Success;
    } catch (const exception& error) {
        return error.code;
    } catch (...) {
        return PrepareFailed;
    }
}

int DatabaseConnectionSqlite::validateStatement(const std::string& sql)
{
    std::shared_ptr<StatementInterface> statement;
    return createStatement(sql, statement);
}

void DatabaseConnectionSqlite::cacheStatement(const std::string& key, int id,
                                              const std::shared_ptr<StatementInterface>& statement)
{
    std::lock_guard<std::mutex> guard(m_statementCacheMutex);
    m_statementCache[{key, id}] = statement;
}

std::shared_ptr<StatementInterface>
DatabaseConnectionSqlite::getCachedStatement(const std::string& key, int id)
{
    std::lock_guard<std::mutex> guard(m_statementCacheMutex);
    return m_statementCache[{key, id}];
}

void DatabaseConnectionSqlite::clearStatementCache()
{
    std::map<std::pair<std::string, int>, std::shared_ptr<StatementInterface>> dropped;
    {
        std::lock_guard<std::mutex> guard(m_statementCacheMutex);
        dropped.swap(m_statementCache);
    }
}

int DatabaseConnectionSqlite::runCachedStatement(const std::string& key, int id,
                                                 const std::string& sql)
{
    std::shared_ptr<StatementInterface> statement = getCachedStatement(key, id);
    if (!statement) {
        const int rc = createStatement(sql, statement);
        if (rc != Success)
            return rc;
        cacheStatement(key, id, statement);
    }
    std::unique_lock<StatementInterface> lock(*statement);
    return statement->execute();
}

int DatabaseConnectionSqlite::checkConnection()
{
    return runCachedStatement(kStatementCacheName, kSelectOneId, "SELECT 1");
}

int DatabaseConnectionSqlite::execute(const std::string& sql,
                                      const std::vector<ValueVariant>& values)
{
    if (!m_open.load())
        return NotOpen;
    std::shared_ptr<StatementInterface> statement;
    int rc = createStatement(sql, statement);
    if (rc != Success)
        return rc;
    std::unique_lock<StatementInterface> lock(*statement);
    rc = statement->bindValues(values);
    if (rc != Success)
        return rc;
    return statement->execute();
}

int DatabaseConnectionSqlite::getLastInsertRowId(ValueVariant& value)
{
    if (!m_open.load())
        return NotOpen;
    value = static_cast<long long>(sqlite3_last_insert_rowid(m_handle));
    return Success;
}

int DatabaseConnectionSqlite::getChanges(int& changes)
{
    if (!m_open.load())
        return NotOpen;
    changes = sqlite3_changes(m_handle);
    return Success;
}

// ---------------------------------------------------------------------------------------------
// Schema questions

int DatabaseConnectionSqlite::existenceQuery(const char* sql, const std::string& name)
{
    if (!m_open.load())
        return 0;
    std::shared_ptr<StatementInterface> statement;
    if (createStatement(sql, statement) != Success)
        return 0;
    std::unique_lock<StatementInterface> lock(*statement);
    if (statement->bindValue(ValueVariant(name), 1) != Success ||
        statement->executeForNextResult() != Success)
        return 0;
    int count = 0;
    return statement->getColumnInt(0, count) == Success ? count : 0;
}

bool DatabaseConnectionSqlite::tableExists(const std::string& name)
{
    return existenceQuery("SELECT COUNT(*) FROM sqlite_master WHERE ( type='table' ) AND name=?",
                          name) != 0;
}

bool DatabaseConnectionSqlite::viewExists(const std::string& name)
{
    return existenceQuery("SELECT COUNT(*) FROM sqlite_master WHERE ( type='view' ) AND name=?",
                          name) != 0;
}

bool DatabaseConnectionSqlite::tableOrViewExists(const std::string& name)
{
    return existenceQuery("SELECT COUNT(*) FROM sqlite_master WHERE ( type='table' OR type='view' "
                          ") AND name=?",
                          name) != 0;
}

bool DatabaseConnectionSqlite::triggerExists(const std::string& name)
{
    return existenceQuery("SELECT COUNT(*) FROM sqlite_master WHERE ( type='trigger' ) AND name=?",
                          name) != 0;
}

bool DatabaseConnectionSqlite::columnExists(const std::string& tableName,
                                            const std::string& columnName)
{
    if (!m_open.load())
        return false;
    std::shared_ptr<StatementInterface> statement;
    // The table name goes through SQLite's identifier quoting.
    if (createStatement("PRAGMA table_info(" + quoted(tableName) + ")", statement) != Success)
        return false;
    std::unique_lock<StatementInterface> lock(*statement);
    while (statement->executeForNextResult() == Success) {
        std::string name;
        if (statement->getColumnString(1, name) == Success && name == columnName)
            return true;
    }
    return false;
}

int DatabaseConnectionSqlite::createTable(const std::string& tableName,
                                          const std::vector<ColumnDescription>& columns)
{
    if (!m_open.load())
        return NotOpen;
    std::string sql = "CREATE TABLE " + tableName + " (";
    std::vector<std::string> primaryKeys;
    std::vector<std::string> uniques;
    std::vector<std::string> foreignKeyClauses;
    std::set<std::string> handledForeignKeyColumns;
    bool first = true;
    for (const ColumnDescription& column : columns) {
        if (column.primaryKey)
            primaryKeys.push_back(column.name);
        if (column.storedElsewhere)
            continue;
        sql += first ? " [" : ", [";
        first = false;
        sql += column.name + "] " + column.sqlType;
        if (column.foreignKey) {
            if (column.foreignKeyColumns.size() <= 1) {
                foreignKeyClauses.push_back(column.constraint);
            } else if (!handledForeignKeyColumns.count(column.name)) {
                foreignKeyClauses.push_back(column.constraint);
                handledForeignKeyColumns.insert(column.foreignKeyColumns.begin(),
                                                column.foreignKeyColumns.end());
            }
        }
        if (column.unique)
            uniques.push_back(column.name);
    }
    if (!primaryKeys.empty()) {
        sql += ", PRIMARY KEY (";
        for (std::size_t i = 0; i < primaryKeys.size(); ++i)
            sql += (i ? ", [" : " [") + primaryKeys[i] + "]";
        sql += " ) ";
    }
    if (!uniques.empty()) {
        sql += ", UNIQUE (";
        for (std::size_t i = 0; i < uniques.size(); ++i)
            sql += (i ? ",[" : "[") + uniques[i] + "]";
        sql += ")";
    }
    for (const std::string& clause : foreignKeyClauses)
        sql += ", " + clause;
    sql += ")";

    std::shared_ptr<StatementInterface> statement;
    int rc = createStatement(sql, statement);
    if (rc != Success)
        return rc;
    {
        std::unique_lock<StatementInterface> lock(*statement);
        rc = statement->execute();
    }
    if (rc != Success)
        return rc;
    return createIndices(columns);
}

int DatabaseConnectionSqlite::createIndices(const std::vector<ColumnDescription>& columns)
{
    if (!m_open.load())
        return NotOpen;
    for (const ColumnDescription& column : columns) {
        if (!column.indexed)
            continue;
        const std::string sql = "CREATE INDEX IF NOT EXISTS index_" + column.tableName + "_" +
                                column.name + " ON " + column.tableName + " ( " + column.name +
                                " )";
        std::shared_ptr<StatementInterface> statement;
        if (createStatement(sql, statement) != Success)
            continue;
        std::unique_lock<StatementInterface> lock(*statement);
        const int rc = statement->execute();
        if (rc != Success && rc != NoMoreRows)
            return IndexCreationFailed;
    }
    return Success;
}

int DatabaseConnectionSqlite::addColumn(const std::string& tableName,
                                        const ColumnDescription& column)
{
    if (!m_open.load())
        return NotOpen;
    // Names go through the connection's identifier quote with its own doubling, so that no
    // name can end the quoted token.
    const std::string quote = getIdentifierQuote();
    auto quoteName = [&quote](const std::string& name) {
        std::string result = quote;
        for (char c : name) {
            result += c;
            if (quote.size() == 1 && c == quote[0])
                result += c;
        }
        return result + quote;
    };
    const std::string sql = "ALTER TABLE " + quoteName(tableName) + " ADD COLUMN " +
                            quoteName(column.name) + " " + column.sqlType + " " + column.constraint;
    std::shared_ptr<StatementInterface> statement;
    const int rc = createStatement(sql, statement);
    if (rc != Success)
        return rc;
    std::unique_lock<StatementInterface> lock(*statement);
    return statement->execute();
}

// ---------------------------------------------------------------------------------------------
// Dialect

std::string DatabaseConnectionSqlite::escapeLikePattern(const std::string& text,
                                                        std::string& escape)
{
    return librarian::escapeLikePattern(text, escape);
}

std::shared_ptr<Database> DatabaseConnectionSqlite::getDatabase()
{
    return m_database.lock();
}

std::shared_ptr<Librarian> DatabaseConnectionSqlite::getLibrarian()
{
    const std::shared_ptr<Database> database = m_database.lock();
    return database ? database->getLibrarian() : nullptr;
}

std::string DatabaseConnectionSqlite::getIdentifierQuote()
{
    return kStringQuote;
}

std::string DatabaseConnectionSqlite::getOpeningBracket()
{
    return kIdentifierOpen;
}

std::string DatabaseConnectionSqlite::getClosingBracket()
{
    return kIdentifierClose;
}

std::string DatabaseConnectionSqlite::getLikeWildcard()
{
    return kLikeWildcard;
}

std::string DatabaseConnectionSqlite::librarianDateFormat(bool withTime)
{
    if (const std::shared_ptr<Librarian> librarian = getLibrarian())
        return withTime ? librarian->getDateTimeFormat() : librarian->getDateFormat();
    return withTime ? kDefaultDateTimeFormat : kDefaultDateFormat;
}

std::string DatabaseConnectionSqlite::getDateFormat()
{
    return librarianDateFormat(false);
}

std::string DatabaseConnectionSqlite::getDateStorageFormat()
{
    return kSortableDateFormat;
}

std::string DatabaseConnectionSqlite::getDateTimeFormat()
{
    return librarianDateFormat(true);
}

std::string DatabaseConnectionSqlite::getDateTimeStorageFormat()
{
    return kSortableDateTimeFormat;
}

std::string DatabaseConnectionSqlite::getDateStorageExpressionBegin()
{
    return "strftime(" + quoted(getDateStorageFormat()) + ", datetime(";
}

std::string DatabaseConnectionSqlite::getDateStorageExpressionEnd()
{
    const std::string q = getIdentifierQuote();
    return ", " + q + "unixepoch" + q + ", " + q + "localtime" + q + "))";
}

std::string DatabaseConnectionSqlite::getDateTimeStorageExpressionBegin()
{
    return "strftime(" + quoted(getDateTimeStorageFormat()) + ", datetime(";
}

std::string DatabaseConnectionSqlite::getDateTimeStorageExpressionEnd()
{
    return getDateStorageExpressionEnd();
}

std::string DatabaseConnectionSqlite::getDateDisplayExpression(const std::string& column)
{
    return "strftime(" + quoted(getDateFormat()) + ", datetime(" + column +
           getDateStorageExpressionEnd();
}

std::string DatabaseConnectionSqlite::getDateTimeDisplayExpression(const std::string& column)
{
    return "strftime(" + quoted(getDateTimeFormat()) + ", datetime(" + column +
           getDateStorageExpressionEnd();
}

std::string DatabaseConnectionSqlite::joinConcatenated(const std::vector<std::string>& parts,
                                                       bool quote)
{
    std::string result;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            result += std::string(" ") + kConcatenationOperator + " ";
        result += quote ? quoted(parts[i]) : parts[i];
    }
    return result;
}

int DatabaseConnectionSqlite::formatDateTime(unsigned long long seconds, std::string& text)
{
    if (!m_open.load())
        return NotOpen;
    std::shared_ptr<StatementInterface> statement;
    int rc = createStatement("SELECT " + getDateTimeDisplayExpression(std::to_string(seconds)),
                             statement);
    if (rc != Success)
        return rc;
    std::unique_lock<StatementInterface> lock(*statement);
    rc = statement->executeForNextResult();
    if (rc != Success)
        return rc;
    return statement->getColumnString(0, text);
}

// ---------------------------------------------------------------------------------------------
// Transactions

void DatabaseConnectionSqlite::endTransactionState(bool closing)
{
    std::lock_guard<std::mutex> guard(m_transactionStateMutex);
    // The flag follows SQLite: a failed END or ROLLBACK leaves the transaction open there, and
    // then it stays open here too, so that the failure is seen and the transaction still ended.
    // Closing ends it in any case.
    const bool stillOpen =
        !closing && m_handle && m_open.load() && sqlite3_get_autocommit(m_handle) == 0;
    if (m_inTransaction && !stillOpen) {
        m_inTransaction = false;
        m_transactionGateHeld = false;
        m_transactionGate.notify_all();
    }
}

int DatabaseConnectionSqlite::beginTransaction()
{
    if (!m_open.load())
        return NotOpen;
    const int rc = runCachedStatement("", kBeginId, "BEGIN IMMEDIATE TRANSACTION");
    if (rc != Success)
        return rc;
    std::lock_guard<std::mutex> guard(m_transactionStateMutex);
    if (!m_inTransaction) {
        m_inTransaction = true;
        m_transactionGateHeld = true;
    }
    return Success;
}

int DatabaseConnectionSqlite::endTransaction()
{
    if (!m_open.load())
        return NotOpen;
    const int rc = runCachedStatement("", kEndId, "END TRANSACTION");
    endTransactionState(false);
    return rc;
}

int DatabaseConnectionSqlite::rollbackTransaction()
{
    if (!m_open.load())
        return NotOpen;
    const int rc = runCachedStatement("", kRollbackId, "ROLLBACK TRANSACTION");
    endTransactionState(false);
    return rc;
}

bool DatabaseConnectionSqlite::isInTransaction()
{
    std::lock_guard<std::mutex> guard(m_transactionStateMutex);
    return m_inTransaction;
}

int DatabaseConnectionSqlite::prepareCommit()
{
    if (!m_open.load())
        return NotOpen;
    if (sqlite3_get_autocommit(m_handle) != 0)
        return Success;
    int current = 0;
    int highest = 0;
    if (sqlite3_db_status(m_handle, SQLITE_DBSTATUS_DEFERRED_FKS, &current, &highest, 0) ==
            SQLITE_OK &&
        current > 0) {
        log<Warning>() << "Commit of " << m_path << " refused: unresolved foreign key constraints";
        return ConstraintViolated;
    }
    const int rc = sqlite3_db_cacheflush(m_handle);
    if (rc == SQLITE_OK)
        return Success;
    if ((rc & 0xFF) == SQLITE_BUSY)
        return DatabaseBusy;
    log<Critical>() << "Failed to write the changes of " << m_path
                    << " before commit: " << sqlite3_errmsg(m_handle);
    return StepFailed;
}

// ---------------------------------------------------------------------------------------------
// Name, uuid, version

void DatabaseConnectionSqlite::setName(const std::string& name)
{
    std::lock_guard<std::mutex> guard(m_nameMutex);
    m_name = name;
}

std::string DatabaseConnectionSqlite::getName()
{
    std::lock_guard<std::mutex> guard(m_nameMutex);
    return m_name.empty() ? m_path : m_name;
}

void DatabaseConnectionSqlite::setDatabaseUuid(const std::string& uuid)
{
    std::lock_guard<std::mutex> guard(m_nameMutex);
    m_uuid = uuid;
}

std::string DatabaseConnectionSqlite::getDatabaseUuid()
{
    {
        std::lock_guard<std::mutex> guard(m_nameMutex);
        if (!m_uuid.empty() || !m_open.load())
            return m_uuid;
    }
    // Not known yet (the database was still being made when this connection opened).
    std::shared_ptr<StatementInterface> uuid = getCachedStatement("Information", kUuidSelectId);
    if (!uuid) {
        if (!tableOrViewExists("Information") ||
            createStatement("SELECT uuid FROM Information WHERE id = ?", uuid) != Success)
            return std::string();
        cacheStatement("Information", kUuidSelectId, uuid);
    }
    std::string text;
    {
        std::unique_lock<StatementInterface> lock(*uuid);
        uuid->bindValue(ValueVariant(1), 1);
        if (uuid->executeForNextResult() != Success || uuid->getColumnString(0, text) != Success)
            return std::string();
    }
    setDatabaseUuid(text);
    return text;
}

DatabaseVersion DatabaseConnectionSqlite::getDatabaseVersion()
{
    DatabaseVersion version;
    if (!m_open.load())
        return version;
    int rc = Success;
    std::shared_ptr<StatementInterface> statement =
        getCachedStatement("Information", kVersionSelectId);
    if (!statement) {
        rc = createStatement("SELECT schemaVersionMajor, schemaVersionMinor, schemaVersionPatch "
                             "FROM Information WHERE id = ?",
                             statement);
        if (rc == Success)
            cacheStatement("Information", kVersionSelectId, statement);
    }
    if (rc == Success) {
        std::unique_lock<StatementInterface> lock(*statement);
        rc = statement->bindValue(ValueVariant(1), 1);
        if (rc == Success)
            rc = statement->executeForNextResult();
        DatabaseVersion read;
        if (rc == Success)
            rc = statement->getColumnInt(0, read.major);
        if (rc == Success)
            rc = statement->getColumnInt(1, read.minor);
        if (rc == Success)
            rc = statement->getColumnInt(2, read.patch);
        if (rc == Success)
            version = read;
    }
    if (rc != Success)
        log<Warning>() << "Failed to retrieve database version from database:" << getName()
                       << "Error code:" << rc;
    return version;
}

int DatabaseConnectionSqlite::setDatabaseVersion(const DatabaseVersion& version)
{
    if (!m_open.load())
        return NotOpen;
    return Information::updateSchemaVersion(version.major, version.minor, version.patch, *this);
}

// ---------------------------------------------------------------------------------------------
// Upkeep

const std::string& DatabaseConnectionSqlite::dateFormat()
{
    static const std::string format = kSortableDateFormat;
    return format;
}

const std::string& DatabaseConnectionSqlite::dateTimeFormat()
{
    static const std::string format = kSortableDateTimeFormat;
    return format;
}

const ValueToStringHelperInterface& DatabaseConnectionSqlite::valueToStringHelper()
{
    return ValueToStringHelperSqLite::instance();
}

void DatabaseConnectionSqlite::markForCompaction()
{
    m_compactionPending.store(true);
}

int DatabaseConnectionSqlite::compactIfMarked()
{
    if (!m_open.load())
        return NotOpen;
    if (!m_compactionPending.load())
        return Success;
    const int rc = compactDatabase();
    if (rc == Success)
        m_compactionPending.store(false);
    return rc;
}

int DatabaseConnectionSqlite::compactDatabase()
{
    if (!m_open.load())
        return NotOpen;
    if (!isNetworkPath(m_path))
        execute("VACUUM", {});
    return Success;
}

int DatabaseConnectionSqlite::clearDatabase()
{
    if (!m_open.load())
        return NotOpen;
    static const char* const kMetaDataTables[] = {"Track",         "MetaData",    "MetaDataInteger",
                                                  "AlbumArt",      "CopiedTrack", "ListHierarchy",
                                                  "ListParentList"};
    static const char* const kPerformanceTables[] = {"PerformanceData"};
    std::vector<const char*> tables;
    if (m_schemaType == 0)
        tables.assign(std::begin(kMetaDataTables), std::end(kMetaDataTables));
    else if (m_schemaType == 1)
        tables.assign(std::begin(kPerformanceTables), std::end(kPerformanceTables));
    else
        return UnsupportedSchemaKind;
    for (const char* table : tables) {
        const int rc = deleteAllRows(table);
        if (rc != Success)
            return rc;
    }
    // The rows are gone: their universal ids must never answer to a reused local id.
    if (m_schemaType == 0) {
        if (const std::shared_ptr<Database> database = getDatabase())
            database->forgetAllTrackIds();
    }
    return Success;
}

int DatabaseConnectionSqlite::deleteAllRows(const std::string& table)
{
    std::shared_ptr<StatementInterface> statement;
    int rc = createStatement("DELETE FROM " + table, statement);
    if (rc != Success)
        return rc;
    if (!statement)
        return NoConnection;
    {
        std::unique_lock<StatementInterface> lock(*statement);
        rc = statement->execute();
    }
    if (rc != Success)
        return rc;
    markForCompaction();
    return Success;
}

int DatabaseConnectionSqlite::deletePlaylists()
{
    std::shared_ptr<StatementInterface> statement = getCachedStatement("List", kDeletePlaylistsId);
    if (!statement) {
        const int rc = createStatement("DELETE FROM List WHERE type = ?", statement);
        if (rc != Success)
            return rc;
        if (!statement)
            return NoConnection;
        cacheStatement("List", kDeletePlaylistsId, statement);
    }
    std::unique_lock<StatementInterface> lock(*statement);
    const int rc = statement->bindValues({ValueVariant(1)});
    if (rc != Success)
        return rc;
    return statement->execute();
}

int DatabaseConnectionSqlite::emptyDatabase()
{
    if (!m_open.load())
        return NotOpen;
    int rc = clearDatabase();
    if (rc != Success || m_schemaType != 0)
        return rc;
    for (int listType = 0; listType <= 4; ++listType) {
        for (const char* sql :
             {"DELETE FROM List WHERE type = ?", "DELETE FROM ListTrackList WHERE listType = ?"}) {
            std::shared_ptr<StatementInterface> statement;
            rc = createStatement(sql, statement);
            if (rc != Success)
                return rc;
            if (!statement)
                return NoConnection;
            {
                std::unique_lock<StatementInterface> lock(*statement);
                rc = statement->bindValues({ValueVariant(listType)});
                if (rc == Success)
                    rc = statement->execute();
            }
            if (rc != Success)
                return rc;
            markForCompaction();
        }
    }
    return Success;
}

int DatabaseConnectionSqlite::checkIntegrity()
{
    // The second handle goes through the file access of the first.
    const bool useVfs = m_vfs != nullptr;
    const std::string vfsName = useVfs ? m_vfs->name() : std::string();
    if (!m_open.load())
        return NotOpen;
    bool expected = false;
    if (!m_integrityCheckRunning.compare_exchange_strong(expected, true))
        return Success;

    int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX;
    if (m_temporary)
        flags |= SQLITE_OPEN_URI;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(m_openedName.c_str(), &handle, flags, useVfs ? vfsName.c_str() : nullptr) !=
        SQLITE_OK) {
        sqlite3_close_v2(handle);
        m_integrityCheckRunning.store(false);
        return OpenFailed;
    }
    {
        std::lock_guard<std::mutex> guard(m_handleMutex);
        m_integrityHandle = handle;
    }
    int result = StepFailed;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, "PRAGMA integrity_check", -1, &statement, nullptr) !=
        SQLITE_OK) {
        result = PrepareFailed;
    } else if (sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* answer = sqlite3_column_text(statement, 0);
        if (answer && std::string(reinterpret_cast<const char*>(answer)) == kIntegrityAnswer) {
            result = Success;
        } else {
            log<Critical>() << "Database " << m_path << " failed integrity check";
            result = IntegrityCheckFailed;
        }
    }
    sqlite3_finalize(statement);
    {
        std::lock_guard<std::mutex> guard(m_handleMutex);
        m_integrityHandle = nullptr;
    }
    sqlite3_close_v2(handle);
    m_integrityCheckRunning.store(false);
    return result;
}

std::shared_ptr<DatabaseConnectionInterface> DatabaseConnectionSqlite::sharedFromThis()
{
    return weak_from_this().lock();
}

// ---------------------------------------------------------------------------------------------
// Journal mode

int DatabaseConnectionSqlite::getJournalMode(std::string& mode)
{
    std::shared_ptr<StatementInterface> statement;
    int rc = createStatement("PRAGMA journal_mode", statement);
    if (rc != Success)
        return rc;
    std::unique_lock<StatementInterface> lock(*statement);
    rc = statement->executeForNextResult();
    if (rc != Success)
        return rc;
    return statement->getColumnString(0, mode);
}

int DatabaseConnectionSqlite::setJournalMode(const std::string& mode)
{
    static const std::set<std::string> kModes = {"delete", "truncate", "persist",
                                                 "memory", "wal",      "off"};
    if (!kModes.count(lower(mode))) {
        log<Warning>() << "Failed to set jounal mode of database: " << m_path
                       << " (unknown journal mode " << mode << ")";
        return PrepareFailed;
    }
    std::shared_ptr<StatementInterface> statement;
    int rc = createStatement("PRAGMA journal_mode = " + mode, statement);
    if (rc != Success) {
        log<Warning>() << "Failed to set jounal mode of database: " << m_path
                       << " (Error code: " << rc << ")";
        return rc;
    }
    std::unique_lock<StatementInterface> lock(*statement);
    rc = statement->executeForNextResult();
    if (rc != Success)
        return rc;
    std::string reported;
    statement->getColumnString(0, reported);
    if (lower(reported) != lower(mode))
        log<Warning>() << "Failed to set jounal mode of database: " << m_path
                       << " Journal mode is: " << reported;
    return Success;
}

} // namespace librarian
