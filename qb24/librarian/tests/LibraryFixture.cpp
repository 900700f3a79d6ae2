#include "LibraryFixture.h"

#include "librarian/ColumnDescription.h"
#include "librarian/EErrorCode.h"
#include "librarian/StatementInterface.h"
#include "network/files/zulFileFactory.h"

#include <QProcess>
#include <QUuid>

#include <thread>

namespace libtest {

using namespace librarian;

librarian::LoggingObject::LogCallback LogCapture::callback()
{
    return
        [this](LoggingObject::Level level, const std::string& prefix, const std::string& message) {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_records.push_back({level, prefix, message});
        };
}

std::vector<LogRecord> LogCapture::records() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_records;
}

int LogCapture::count(const std::string& text) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    int n = 0;
    for (const LogRecord& record : m_records) {
        if (record.message.find(text) != std::string::npos)
            ++n;
    }
    return n;
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_records.clear();
}

namespace {

ColumnDescription column(const std::string& table, const std::string& name, const std::string& type,
                         bool primaryKey = false, bool unique = false)
{
    ColumnDescription c;
    c.tableName = table;
    c.name = name;
    c.sqlType = type;
    c.primaryKey = primaryKey;
    c.unique = unique;
    return c;
}

int createInformation(DatabaseConnectionInterface& connection)
{
    if (connection.tableOrViewExists("Information"))
        return Success;
    int rc = connection.createTable("Information",
                                    {column("Information", "id", "INTEGER", true),
                                     column("Information", "uuid", "TEXT"),
                                     column("Information", "schemaVersionMajor", "INTEGER"),
                                     column("Information", "schemaVersionMinor", "INTEGER"),
                                     column("Information", "schemaVersionPatch", "INTEGER")});
    if (rc != Success)
        return rc;
    const std::string uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    return connection.execute("INSERT INTO Information VALUES (1, ?, 1, 15, 0)", {uuid});
}

} // namespace

int createTestSchema(DatabaseConnectionInterface& connection, int schemaType)
{
    int rc = Success;
    if (schemaType == 0) {
        if (!connection.tableOrViewExists("Track")) {
            ColumnDescription path = column("Track", "path", "TEXT", false, true);
            path.indexed = true;
            rc = connection.createTable("Track", {column("Track", "id", "INTEGER", true), path,
                                                  column("Track", "title", "TEXT")});
            if (rc != Success)
                return rc;
        }
        return createInformation(connection);
    }
    if (!connection.tableOrViewExists("PerformanceData")) {
        ColumnDescription parent = column("PerformanceData", "parent", "INTEGER");
        parent.foreignKey = true;
        parent.constraint = "FOREIGN KEY ([parent]) REFERENCES PerformanceData ([trackId]) "
                            "DEFERRABLE INITIALLY DEFERRED";
        rc = connection.createTable("PerformanceData",
                                    {column("PerformanceData", "trackId", "INTEGER", true),
                                     column("PerformanceData", "bpm", "REAL"), parent});
        if (rc != Success)
            return rc;
    }
    return createInformation(connection);
}

LibraryFixture::LibraryFixture(bool useFileLayer)
{
    if (useFileLayer)
        fileFactory = std::make_shared<zulFileFactory>();
    librarian = std::make_shared<Librarian>(log.callback(), fileFactory, 42,
                                            dir.filePath("tmp").toStdString());
    librarian->setSchemaCreator(&createTestSchema);
}

LibraryFixture::~LibraryFixture() = default;

std::string LibraryFixture::path(const std::string& relative) const
{
    return dir.filePath(QString::fromStdString(relative)).toStdString();
}

std::shared_ptr<Database> LibraryFixture::makeDatabase(const std::string& relative, int type)
{
    return Database::create(log.callback(), librarian, type, path(relative));
}

int runShell(const QString& database, const QString& sql, QString* output)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), database, sql});
    if (!process.waitForFinished(60000))
        return -1;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return process.exitCode();
}

QString shellIntegrity(const std::string& database)
{
    QString output;
    runShell(QString::fromStdString(database), QStringLiteral("PRAGMA integrity_check;"), &output);
    return output;
}

bool damageWithShell(const std::string& database, int page)
{
    const QString file =
        QString::fromStdString(database).replace(QLatin1Char('\''), QStringLiteral("''"));
    QString sql;
    if (page == 0) {
        sql =
            QStringLiteral("SELECT writefile('%1', zeroblob(100) || substr(readfile('%1'), 101));")
                .arg(file);
    } else {
        const int start = (page - 1) * 4096;
        sql = QStringLiteral("SELECT writefile('%1', substr(readfile('%1'), 1, %2) || "
                             "randomblob(4096) || substr(readfile('%1'), %3));")
                  .arg(file)
                  .arg(start)
                  .arg(start + 4096 + 1);
    }
    return runShell(QStringLiteral(":memory:"), sql) == 0;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

std::vector<std::string> column(DatabaseConnectionInterface& connection, const std::string& sql)
{
    std::vector<std::string> values;
    std::shared_ptr<StatementInterface> statement;
    if (connection.createStatement(sql, statement) != Success)
        return values;
    std::unique_lock<StatementInterface> lock(*statement);
    while (statement->executeForNextResult() == Success) {
        ValueVariant value;
        statement->getColumnValue(KindText, 0, value);
        values.push_back(isNull(value) ? std::string("NULL") : std::get<std::string>(value));
    }
    return values;
}

} // namespace libtest
