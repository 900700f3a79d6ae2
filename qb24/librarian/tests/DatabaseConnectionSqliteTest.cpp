#include "LibraryFixture.h"

#include "librarian/DatabaseConnectionPool.h"
#include "librarian/DatabaseConnectionSqlite.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/SqliteFunctions.h"
#include "librarian/StatementInterface.h"
#include "librarian/UniqueDatabaseConnection.h"
#include "librarian/exception.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <future>
#include <thread>

using namespace librarian;

namespace {

// Every test runs with SQLite's own file access and with the file layer's VFS.
class DatabaseConnectionSqliteTest : public ::testing::TestWithParam<bool>
{
protected:
    DatabaseConnectionSqliteTest() : fixture(GetParam()) {}

    std::shared_ptr<DatabaseConnectionSqlite> open(const std::string& relativeFile,
                                                   int schemaType = 0)
    {
        if (!database)
            database = fixture.makeDatabase("drive/Korvel Library");
        return std::make_shared<DatabaseConnectionSqlite>(
            fixture.log.callback(), schemaType, fixture.path(relativeFile), database, false);
    }

    libtest::LibraryFixture fixture;
    std::shared_ptr<Database> database;
};

} // namespace

TEST_P(DatabaseConnectionSqliteTest, OpeningANewFileCreatesFolderSchemaAndPersistJournal)
{
    auto connection = open("new/folder/m.db");
    ASSERT_FALSE(connection->isClosed());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(fixture.path("new/folder/m.db"))));
    std::string mode;
    ASSERT_EQ(connection->getJournalMode(mode), Success);
    EXPECT_EQ(mode, "persist");
    EXPECT_TRUE(connection->tableExists("Track"));
    EXPECT_TRUE(connection->tableOrViewExists("Information"));
    EXPECT_FALSE(connection->viewExists("Track"));
    EXPECT_FALSE(connection->triggerExists("Track"));
    EXPECT_FALSE(connection->tableExists(""));
    EXPECT_TRUE(connection->columnExists("Track", "path"));
    EXPECT_FALSE(connection->columnExists("Track", "Path"));
    EXPECT_FALSE(connection->columnExists("Track\") ; DROP TABLE Track; --", "path"));
    EXPECT_TRUE(connection->tableExists("Track"));
    EXPECT_EQ(connection->getDatabaseUuid().size(), 36u);
    EXPECT_EQ(connection->getDatabaseVersion(), DatabaseVersion(1, 15, 0));
    EXPECT_EQ(connection->setDatabaseVersion(DatabaseVersion(1, 16, 2)), Success);
    EXPECT_EQ(connection->getDatabaseVersion(), DatabaseVersion(1, 16, 2));
    EXPECT_TRUE(fixture.log.contains("Journal mode now:persist"));
    EXPECT_EQ(connection->getName(), fixture.path("new/folder/m.db"));
    connection->setName("main");
    EXPECT_EQ(connection->getName(), "main");
}

TEST_P(DatabaseConnectionSqliteTest, AnExistingFileGetsNoSchemaAndKeepsItsUuid)
{
    const std::string file = fixture.path("old/m.db");
    QDir().mkpath(QString::fromStdString(fixture.path("old")));
    ASSERT_EQ(
        libtest::runShell(
            QString::fromStdString(file),
            "CREATE TABLE Information (id INTEGER PRIMARY KEY, uuid TEXT, schemaVersionMajor, "
            "schemaVersionMinor, schemaVersionPatch); INSERT INTO Information VALUES (1, 'u-1', 1, "
            "2, 3);"),
        0);
    auto connection = open("old/m.db");
    EXPECT_FALSE(connection->tableExists("Track"));
    EXPECT_EQ(connection->getDatabaseUuid(), "u-1");
    EXPECT_EQ(connection->getDatabaseVersion(), DatabaseVersion(1, 2, 3));
    ASSERT_EQ(connection->execute("DROP TABLE Information", {}), Success);
    EXPECT_EQ(connection->getDatabaseVersion(), DatabaseVersion());
    EXPECT_TRUE(fixture.log.contains("Failed to retrieve database version from database:"));
}

TEST_P(DatabaseConnectionSqliteTest, AFileThatCannotBeOpenedIsReportedNotReplaced)
{
    // A folder where the file should be: SQLite cannot open it.
    QDir().mkpath(QString::fromStdString(fixture.path("blocked/m.db")));
    try {
        open("blocked/m.db");
        FAIL() << "opened";
    } catch (const librarian::exception& error) {
        EXPECT_EQ(error.code, OpenFailed);
    }
    // Through a pool the failure reaches the caller as a missing lease.
    auto blocked = fixture.makeDatabase("blocked2", MainDatabase);
    QDir().mkpath(QString::fromStdString(fixture.path("blocked2/m.db")));
    EXPECT_FALSE(blocked->getMetaDataConnection());
    EXPECT_TRUE(fixture.log.contains("Failed to create database connection. Exception (98)"));
    EXPECT_EQ(blocked->getMetaDataPool()->outstandingCount(), 0);
}

TEST_P(DatabaseConnectionSqliteTest, AClosedConnectionAnswers100)
{
    auto connection = open("drive/m.db");
    ASSERT_EQ(connection->releaseDatabaseConnection(), Success);
    EXPECT_TRUE(connection->isClosed());
    std::shared_ptr<StatementInterface> statement;
    ValueVariant value;
    std::string text;
    int changes = 0;
    EXPECT_EQ(connection->createStatement("SELECT 1", statement), NotOpen);
    EXPECT_EQ(connection->validateStatement("SELECT 1"), NotOpen);
    EXPECT_EQ(connection->execute("SELECT 1", {}), NotOpen);
    EXPECT_EQ(connection->beginTransaction(), NotOpen);
    EXPECT_EQ(connection->endTransaction(), NotOpen);
    EXPECT_EQ(connection->rollbackTransaction(), NotOpen);
    EXPECT_EQ(connection->getLastInsertRowId(value), NotOpen);
    EXPECT_EQ(connection->getChanges(changes), NotOpen);
    EXPECT_EQ(connection->checkIntegrity(), NotOpen);
    EXPECT_EQ(connection->compactDatabase(), NotOpen);
    EXPECT_EQ(connection->clearDatabase(), NotOpen);
    EXPECT_EQ(connection->formatDateTime(0, text), NotOpen);
    EXPECT_EQ(connection->createTable("T", {}), NotOpen);
    EXPECT_EQ(connection->setDatabaseVersion(DatabaseVersion(1, 0, 0)), NotOpen);
    EXPECT_EQ(connection->checkConnection(), NotOpen);
    EXPECT_FALSE(connection->tableExists("Track"));
    EXPECT_FALSE(connection->columnExists("Track", "id"));
    EXPECT_EQ(connection->getDatabaseVersion(), DatabaseVersion());
    fixture.log.clear();
    EXPECT_EQ(connection->releaseDatabaseConnection(), Success);
    EXPECT_TRUE(fixture.log.contains("which was already closed!"));
}

TEST_P(DatabaseConnectionSqliteTest, TransactionsAreNotNestedAndFollowSqlite)
{
    auto connection = open("drive/m.db");
    EXPECT_NE(connection->endTransaction(), Success); // END without BEGIN is SQLite's error
    EXPECT_FALSE(connection->isInTransaction());
    ASSERT_EQ(connection->beginTransaction(), Success);
    EXPECT_TRUE(connection->isInTransaction());
    ASSERT_EQ(connection->execute("INSERT INTO Track (path) VALUES ('a')", {}), Success);
    EXPECT_NE(connection->beginTransaction(), Success); // no nesting; the first goes on
    EXPECT_TRUE(connection->isInTransaction());
    ASSERT_EQ(connection->execute("INSERT INTO Track (path) VALUES ('b')", {}), Success);
    ASSERT_EQ(connection->rollbackTransaction(), Success);
    EXPECT_FALSE(connection->isInTransaction());
    EXPECT_TRUE(libtest::column(*connection, "SELECT path FROM Track").empty());
    ASSERT_EQ(connection->beginTransaction(), Success);
    ASSERT_EQ(connection->execute("INSERT INTO Track (path) VALUES ('c')", {}), Success);
    ValueVariant id;
    ASSERT_EQ(connection->getLastInsertRowId(id), Success);
    EXPECT_EQ(id, ValueVariant(1LL));
    ASSERT_EQ(connection->endTransaction(), Success);
    const std::string file = connection->getDatabasePath();
    connection.reset();
    EXPECT_EQ(libtest::shellIntegrity(file), "ok");
    // The journal mode is set back to DELETE on closing: no journal stays beside the file.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file + "-journal")));
}

TEST_P(DatabaseConnectionSqliteTest, TwoConnectionsRaceForTheWriteLock)
{
    auto first = open("drive/m.db");
    auto second = open("drive/m.db");
    ASSERT_EQ(first->beginTransaction(), Success);
    ASSERT_EQ(first->execute("INSERT INTO Track (path) VALUES ('first')", {}), Success);
    auto waiting = std::async(std::launch::async, [&] {
        int rc = second->beginTransaction();
        if (rc == Success)
            rc = second->execute("INSERT INTO Track (path) VALUES ('second')", {});
        if (rc == Success)
            rc = second->endTransaction();
        return rc;
    });
    // The second connection is waiting in its busy handler before the first one commits.
    ASSERT_TRUE(libtest::waitFor([&] { return second->busyWaitCount() > 0; }));
    ASSERT_EQ(first->endTransaction(), Success);
    EXPECT_EQ(waiting.get(), Success);
    EXPECT_EQ(libtest::column(*first, "SELECT path FROM Track ORDER BY id"),
              (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(first->checkIntegrity(), Success);
}

TEST_P(DatabaseConnectionSqliteTest, ABusyLockIsReportedAfterTheHandlerGivesUp)
{
    auto first = open("drive/m.db");
    auto second = open("drive/m.db");
    ASSERT_EQ(first->beginTransaction(), Success);
    setBusyHandlerCallLimit(3);
    EXPECT_EQ(second->beginTransaction(), DatabaseBusy);
    setBusyHandlerCallLimit(0);
    EXPECT_GE(second->busyWaitCount(), 4);
    EXPECT_FALSE(second->isInTransaction());
    ASSERT_EQ(first->endTransaction(), Success);
    EXPECT_EQ(second->beginTransaction(), Success);
    EXPECT_EQ(second->rollbackTransaction(), Success);
}

TEST_P(DatabaseConnectionSqliteTest, IntegrityCheckFindsAFileDamagedByTheShell)
{
    auto connection = open("drive/m.db");
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(
            connection->execute("INSERT INTO Track (path, title) VALUES (?, ?)",
                                {"/music/" + std::to_string(i) + ".mp3", std::string(100, 't')}),
            Success);
    EXPECT_EQ(connection->checkIntegrity(), Success);
    const std::string file = connection->getDatabasePath();
    connection.reset();
    ASSERT_TRUE(libtest::damageWithShell(file, 3));
    connection = open("drive/m.db");
    EXPECT_EQ(connection->checkIntegrity(), IntegrityCheckFailed);
    EXPECT_TRUE(fixture.log.contains("Database " + file + " failed integrity check"));
}

TEST_P(DatabaseConnectionSqliteTest, DamagedPagesAndForeignFilesAreReportedAsCorrupted)
{
    const struct
    {
        int page; // 0: the header (not a database)
        const char* what;
    } cases[] = {{2, "damaged table page"}, {0, "not a database"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder =
            std::string("drive-") + std::to_string(c.page) + "/Korvel Library";
        auto db = fixture.makeDatabase(folder);
        std::string file;
        {
            auto lease = db->getMetaDataConnection();
            ASSERT_TRUE(lease);
            for (int i = 0; i < 200; ++i)
                ASSERT_EQ(lease->execute("INSERT INTO Track (path, title) VALUES (?, ?)",
                                         {std::to_string(i), std::string(100, 't')}),
                          Success);
            file = lease->getDatabasePath();
        }
        // The pool's idle connection goes with a fresh database object on the same folder.
        db.reset();
        ASSERT_TRUE(libtest::damageWithShell(file, c.page));
        db = fixture.makeDatabase(folder);
        std::shared_ptr<Database> reported;
        fixture.librarian->setCorruptedDatabaseCallback(
            [&](const std::shared_ptr<Database>& d) { reported = d; });
        fixture.log.clear();
        auto lease = db->getMetaDataConnection();
        if (lease) {
            std::vector<std::string> rows = libtest::column(*lease, "SELECT title FROM Track");
            EXPECT_LT(rows.size(), 200u);
        }
        EXPECT_EQ(reported, db);
        EXPECT_TRUE(fixture.log.contains("Found corrupted database connection: " + file));
        EXPECT_TRUE(db->getMetaDataPool()->isClosed());
        EXPECT_TRUE(db->getPerformanceDataPool()->isClosed());
        lease.reset();
        EXPECT_FALSE(db->getMetaDataConnection()); // the database is taken down
        fixture.librarian->setCorruptedDatabaseCallback(nullptr);
    }
}

TEST_P(DatabaseConnectionSqliteTest, ClearingDeletesRowsAndMarksForCompaction)
{
    auto meta = open("drive/m.db");
    ASSERT_EQ(meta->execute("INSERT INTO Track (path) VALUES ('a')", {}), Success);
    EXPECT_EQ(meta->clearDatabase(), PrepareFailed); // the test schema lacks the other tables
    EXPECT_TRUE(libtest::column(*meta, "SELECT path FROM Track").empty());
    EXPECT_EQ(meta->compactIfMarked(), Success);
    auto performance = open("drive/p.db", 1);
    ASSERT_EQ(
        performance->execute("INSERT INTO PerformanceData (trackId, bpm) VALUES (1, 120)", {}),
        Success);
    EXPECT_EQ(performance->clearDatabase(), Success);
    EXPECT_TRUE(libtest::column(*performance, "SELECT bpm FROM PerformanceData").empty());
    EXPECT_EQ(performance->compactIfMarked(), Success);
    EXPECT_EQ(performance->checkIntegrity(), Success);
}

INSTANTIATE_TEST_SUITE_P(FileAccess, DatabaseConnectionSqliteTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "FileLayerVfs" : "SqliteFiles";
                         });
