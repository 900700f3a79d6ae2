#include "librarian/StatementSqlite.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionSqlite.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/MultipleDatabaseConnectionSqlite.h"
#include "librarian/SqliteResultNames.h"
#include "librarian/ValueBase.h"
#include "librarian/exception.h"

#include <sqlite3.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace librarian {

StatementSqlite::StatementSqlite(LogCallback callback, const std::string& sql,
                                 DatabaseConnectionSqlite& connection)
    : LoggingObject(std::move(callback), std::string()), m_owner(&connection),
      m_db(connection.handle())
{
    m_connections.push_back(&connection);
    m_mainDatabaseFileName = connection.getDatabasePath();
    initialize(sql);
}

StatementSqlite::StatementSqlite(LogCallback callback, const std::string& sql,
                                 MultipleDatabaseConnectionSqlite& connection)
    : LoggingObject(std::move(callback), std::string())
{
    const std::shared_ptr<DatabaseConnectionSqlite> main = connection.getMainConnectionSqlite();
    // Only the connection objects are kept here; the multi-connection keeps them alive.
    for (const std::shared_ptr<DatabaseConnectionInterface>& c : connection.getConnections()) {
        if (c)
            m_connections.push_back(c.get());
    }
    if (!main || m_connections.empty())
        throw exception(NoConnectionsInMultiConnection,
                        "Could not get connections from multi connection");
    m_owner = main.get();
    m_db = main->handle();
    m_mainDatabaseFileName = main->getDatabasePath();
    initialize(sql);
}

StatementSqlite::~StatementSqlite()
{
    if (m_statement)
        sqlite3_finalize(m_statement);
}

void StatementSqlite::initialize(const std::string& sql)
{
    m_sql = sql;
    int rc = SQLITE_ERROR;
    for (int attempt = 1; attempt <= kPrepareAttempts; ++attempt) {
        rc =
            m_db ? sqlite3_prepare_v2(m_db, sql.c_str(), -1, &m_statement, nullptr) : SQLITE_MISUSE;
        if (rc != SQLITE_BUSY || attempt == kPrepareAttempts)
            break;
        log<Critical>() << "Got BUSY result from prepare, retrying ...";
        std::this_thread::sleep_for(std::chrono::milliseconds(kPrepareRetryPauseMs));
    }
    if (rc == SQLITE_OK || rc == SQLITE_DONE)
        return;

    if (m_statement) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
    const std::string details = "\n" + sql + "\n" + diagnostic();
    switch (rc) {
    case SQLITE_BUSY:
        log<Critical>() << "Error in StatementSqlite::initialize (busy)" << details;
        break;
    case SQLITE_MISUSE:
        log<Critical>() << "Error in StatementSqlite::initialize (misuse)" << details;
        break;
    case SQLITE_INTERRUPT:
        log<Info>() << "Error in StatementSqlite::initialize (interrupt)" << details;
        break;
    default:
        log<Critical>() << "Error in StatementSqlite::initialize (" << rc << ")" << details;
        if ((rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB) {
            if (m_connections.empty())
                log<Warning>() << "No databases assosiated to statement.";
            else
                reportCorruption();
        }
        break;
    }
    throw exception(PrepareFailed, "Failed to prepare sqlite statement");
}

void StatementSqlite::reportCorruption()
{
    if (m_connections.empty()) {
        log<Warning>() << "Unable to handle error. There are no database connections associated to "
                          "the statement.";
        return;
    }
    DatabaseConnectionInterface* first = m_connections.front();
    if (!first) {
        log<Warning>() << "Unable to handle error. First database connection associated to the "
                          "statement is empty.";
        return;
    }
    const std::shared_ptr<Database> database = first->getDatabase();
    if (!database) {
        log<Warning>() << "Unable to handle error. Database connection has no database.";
        return;
    }
    const std::shared_ptr<Librarian> librarian = database->getLibrarian();
    if (!librarian) {
        log<Warning>() << "Unable to handle error. Database has no Librarian.";
        return;
    }
    librarian->handleCorruptedDatabaseConnections(m_connections);
}

int StatementSqlite::bindValue(const ValueVariant& value, int index)
{
    if (m_connections.empty() || !m_statement)
        return NoConnection;
    int rc = SQLITE_OK;
    switch (value.index()) {
    case 0: rc = sqlite3_bind_int(m_statement, index, std::get<int>(value)); break;
    case 1: rc = sqlite3_bind_int64(m_statement, index, std::get<long long>(value)); break;
    case 2:
        rc = sqlite3_bind_text(m_statement, index, std::get<std::string>(value).c_str(), -1,
                               SQLITE_TRANSIENT);
        break;
    case 3: rc = sqlite3_bind_double(m_statement, index, std::get<double>(value)); break;
    case 4:
        rc = sqlite3_bind_double(m_statement, index, static_cast<double>(std::get<float>(value)));
        break;
    case 5: rc = sqlite3_bind_int(m_statement, index, std::get<bool>(value) ? 1 : 0); break;
    case 6: {
        const Blob& blob = std::get<Blob>(value);
        if (blob.empty())
            rc = sqlite3_bind_null(m_statement, index);
        else
            rc = sqlite3_bind_blob(m_statement, index, blob.data(), static_cast<int>(blob.size()),
                                   SQLITE_TRANSIENT);
        break;
    }
    case 7: rc = sqlite3_bind_null(m_statement, index); break;
    default: return UnknownBindKind;
    }
    return rc == SQLITE_OK ? Success : BindFailed;
}

int StatementSqlite::bindValues(const std::vector<ValueVariant>& values)
{
    if (m_connections.empty() || !m_statement)
        return NoConnection;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int rc = bindValue(values[i], static_cast<int>(i) + 1);
        if (rc != Success)
            return rc;
    }
    return Success;
}

int StatementSqlite::executeWithValues(StatementInterface& statement,
                                       const std::vector<ColumnCondition>& conditions)
{
    if (conditions.empty())
        return Success;
    std::vector<ValueVariant> values;
    values.reserve(conditions.size() * 2);
    for (const ColumnCondition& condition : conditions) {
        if (condition.column && condition.column->isReference())
            values.push_back(condition.column->categoryVariant());
        values.push_back(condition.operand);
    }
    return statement.bindValues(values);
}

int StatementSqlite::execute()
{
    if (m_connections.empty() || !m_statement)
        return NoConnection;
    int rc = executeForNextResult();
    m_hasRow = false;
    return rc == NoMoreRows ? Success : rc;
}

int StatementSqlite::executeForNextResult()
{
    ++m_executionCount;
    if (!m_statement)
        return NoConnection;
    if (m_owner && m_owner->isInterruptHeld()) {
        m_hasRow = false;
        return Interrupted;
    }
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) {
        m_hasRow = true;
        return Success;
    }
    m_hasRow = false;
    switch (rc & 0xFF) {
    case SQLITE_DONE:
    case SQLITE_OK: return NoMoreRows;
    case SQLITE_BUSY: return DatabaseBusy;
    case SQLITE_READONLY: return ReadOnlyDatabase;
    case SQLITE_INTERRUPT: return Interrupted;
    case SQLITE_CONSTRAINT:
        log<Warning>() << "Error in StatementSqlite::executeForNextResult\n" << diagnostic();
        return ConstraintViolated;
    default:
        log<Warning>() << "Error in StatementSqlite::executeForNextResult\n" << diagnostic();
        if (m_db && sqlite3_errcode(m_db) == SQLITE_CORRUPT)
            reportCorruption();
        return StepFailed;
    }
}

int StatementSqlite::rebind(const std::vector<ValueVariant>& values)
{
    reset();
    if (m_statement)
        sqlite3_clear_bindings(m_statement);
    const int rc = bindValues(values);
    if (rc != Success)
        return rc;
    return execute();
}

void StatementSqlite::reset()
{
    if (!m_statement)
        return;
    m_hasRow = false;
    int rc = sqlite3_reset(m_statement);
    for (int retry = 0;
         retry < kResetRetries && ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_INTERRUPT);
         ++retry)
        rc = sqlite3_reset(m_statement);
    if ((rc & 0xFF) == SQLITE_CORRUPT)
        reportCorruption();
}

int StatementSqlite::clearForReuse()
{
    if (m_statement)
        sqlite3_clear_bindings(m_statement);
    reset();
    return Success;
}

int StatementSqlite::getColumnValue(int kind, int column, ValueVariant& value)
{
    if (m_connections.empty())
        return NoConnection;
    if (!m_hasRow)
        return NoMoreRows;
    if (!m_statement)
        return NoConnection;
    try {
        if (sqlite3_column_type(m_statement, column) == SQLITE_NULL) {
            value = NullValue();
            return Success;
        }
        switch (kind) {
        case KindInt: value = sqlite3_column_int(m_statement, column); break;
        case KindInt64:
            value = static_cast<long long>(sqlite3_column_int64(m_statement, column));
            break;
        case KindText:
        case KindDate:
        case KindTime: {
            const unsigned char* text = sqlite3_column_text(m_statement, column);
            std::string copy =
                text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
            if (std::holds_alternative<std::string>(value))
                std::get<std::string>(value) = std::move(copy);
            else
                value = std::move(copy);
            break;
        }
        case KindDouble: value = sqlite3_column_double(m_statement, column); break;
        case KindFloat:
            value = static_cast<float>(sqlite3_column_double(m_statement, column));
            break;
        case KindBool: value = sqlite3_column_int(m_statement, column) != 0; break;
        case KindBlob: {
            const void* data = sqlite3_column_blob(m_statement, column);
            const int bytes = sqlite3_column_bytes(m_statement, column);
            if (bytes < 1 || !data) {
                value = NullValue();
            } else {
                const unsigned char* begin = static_cast<const unsigned char*>(data);
                value = Blob(begin, begin + bytes);
            }
            break;
        }
        default: return UnsupportedColumnKind;
        }
    } catch (const std::exception& error) {
        if (kind == KindDate || kind == KindTime)
            log<Warning>() << "failure while reading " << (kind == KindDate ? "date " : "time ")
                           << "string from database: " << error.what();
        else
            log<Warning>() << "failure while reading text from database: " << error.what();
    }
    return Success;
}

template <class T>
int StatementSqlite::readTyped(int kind, int column, T& value)
{
    ValueVariant read;
    const int rc = getColumnValue(kind, column, read);
    if (rc != Success)
        return rc;
    if (const T* typed = std::get_if<T>(&read)) {
        value = *typed;
        return Success;
    }
    if (isNull(read))
        return ValueIsNull;
    value = T();
    return WrongAlternative;
}

int StatementSqlite::getColumnInt(int column, int& value)
{
    return readTyped(KindInt, column, value);
}

int StatementSqlite::getColumnInt64(int column, long long& value)
{
    return readTyped(KindInt64, column, value);
}

int StatementSqlite::getColumnString(int column, std::string& value)
{
    return readTyped(KindText, column, value);
}

int StatementSqlite::getColumnDouble(int column, double& value)
{
    return readTyped(KindDouble, column, value);
}

int StatementSqlite::getColumnFloat(int column, float& value)
{
    return readTyped(KindFloat, column, value);
}

int StatementSqlite::getColumnBool(int column, bool& value)
{
    return readTyped(KindBool, column, value);
}

int StatementSqlite::getColumnBlob(int column, Blob& value)
{
    return readTyped(KindBlob, column, value);
}

int StatementSqlite::readColumnInto(int kind, int column, ValueBase& target)
{
    if (m_connections.empty() || !m_statement)
        return NoConnection;
    ValueVariant read;
    const int rc = getColumnValue(kind, column, read);
    if (rc != Success)
        return rc;
    return target.setFromVariant(read);
}

void StatementSqlite::lock()
{
    m_mutex.lock();
}

void StatementSqlite::unlock()
{
    clearForReuse();
    m_mutex.unlock();
}

bool StatementSqlite::try_lock()
{
    return m_mutex.try_lock();
}

std::string StatementSqlite::diagnostic() const
{
    std::ostringstream stream;
    dumpState(stream);
    return stream.str();
}

void StatementSqlite::dumpState(std::ostream& stream) const
{
    const int code = m_db ? sqlite3_errcode(m_db) : SQLITE_OK;
    const char* status = "Error";
    if (code == SQLITE_OK)
        status = "Ok";
    else if (code == SQLITE_INTERRUPT)
        status = "Interrupted";
    stream << "StatementSqlite (" << static_cast<const void*>(this) << "), Status: " << status
           << "\n";
    stream << "* Main db filename: " << m_mainDatabaseFileName << "\n";
    std::string query = m_sql;
    if (query.size() > 100)
        query = query.substr(0, 97) + "...";
    stream << "* Query string: " << query << "\n";
    if (code != SQLITE_OK && code != SQLITE_INTERRUPT)
        stream << "* Error: " << sqliteResultCodeName(code) << " ( " << sqlite3_errmsg(m_db)
               << ")\n";
    stream.flush();
}

} // namespace librarian
