#include "LibraryFixture.h"

#include "librarian/DatabaseConnectionPool.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/MultipleDatabaseConnectionPool.h"
#include "librarian/StatementInterface.h"
#include "librarian/UniqueDatabaseConnection.h"
#include "librarian/UniqueMultipleDatabaseConnection.h"
#include "librarian/exception.h"

#include <gtest/gtest.h>

#include <QFile>

#include <future>

using namespace librarian;

namespace {

class ConnectionPoolTest : public ::testing::Test
{
protected:
    void SetUp() override { database = fixture.makeDatabase("drive/Korvel Library"); }

    std::shared_ptr<UniqueDatabaseConnection> lease()
    {
        return std::make_shared<UniqueDatabaseConnection>(fixture.log.callback(),
                                                          database->getMetaDataPool());
    }

    libtest::LibraryFixture fixture;
    std::shared_ptr<Database> database;
};

} // namespace

TEST_F(ConnectionPoolTest, ReturnedConnectionsAreReusedLastInFirstOut)
{
    auto a = lease();
    auto b = lease();
    DatabaseConnectionInterface* first = a->connection().get();
    DatabaseConnectionInterface* second = b->connection().get();
    ASSERT_NE(first, second);
    a.reset();
    b.reset();
    auto pool = database->getMetaDataPool();
    EXPECT_EQ(pool->idleCount(), 2);
    EXPECT_EQ(pool->outstandingCount(), 0);
    EXPECT_EQ(lease()->connection().get(), second);
    EXPECT_TRUE(fixture.log.contains("Cleared database connection put back into connection pool"));
}

TEST_F(ConnectionPoolTest, TheCallerBeyondTheLimitWaitsForAReturnedConnection)
{
    std::vector<std::shared_ptr<UniqueDatabaseConnection>> leases;
    for (int i = 0; i < DatabaseConnectionPool::kMaxConnections; ++i)
        leases.push_back(lease());
    auto pool = database->getMetaDataPool();
    EXPECT_EQ(pool->outstandingCount(), DatabaseConnectionPool::kMaxConnections);
    auto waiter = std::async(std::launch::async, [this] { return lease()->connection().get(); });
    ASSERT_TRUE(libtest::waitFor([&] { return pool->waitingCount() == 1; }));
    DatabaseConnectionInterface* returned = leases.back()->connection().get();
    leases.pop_back();
    // No new connection could be made: the waiter got the one that came back.
    EXPECT_EQ(waiter.get(), returned);
    EXPECT_EQ(pool->outstandingCount(), DatabaseConnectionPool::kMaxConnections - 1);
}

TEST_F(ConnectionPoolTest, ClosingWakesWaitersAndDropsLeasedConnections)
{
    std::vector<std::shared_ptr<UniqueDatabaseConnection>> leases;
    for (int i = 0; i < DatabaseConnectionPool::kMaxConnections; ++i)
        leases.push_back(lease());
    auto waiter = std::async(std::launch::async, [this] {
        try {
            lease();
        } catch (const librarian::exception& error) {
            return error.code;
        }
        return 0;
    });
    auto pool = database->getMetaDataPool();
    ASSERT_TRUE(libtest::waitFor([&] { return pool->waitingCount() == 1; }));
    EXPECT_TRUE(pool->closeAll());
    EXPECT_EQ(waiter.get(), LeaseFailed);
    EXPECT_TRUE(leases.front()->isClosed());
    leases.clear();
    EXPECT_EQ(pool->idleCount(), 0);
    EXPECT_EQ(pool->outstandingCount(), 0);
    EXPECT_THROW(lease(), librarian::exception);
    EXPECT_FALSE(database->getMetaDataConnection());
}

TEST_F(ConnectionPoolTest, InterruptingStopsRunningStatementsAndKeepsThePoolOpen)
{
    auto a = lease();
    std::shared_ptr<StatementInterface> statement;
    ASSERT_EQ(
        a->createStatement(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000000000) "
            "SELECT MAX(i) FROM n",
            statement),
        Success);
    auto query = std::async(std::launch::async, [&statement] {
        std::unique_lock<StatementInterface> lock(*statement);
        return statement->executeForNextResult();
    });
    // SQLite's interrupt reaches only a running statement: repeat until the query has ended.
    auto pool = database->getMetaDataPool();
    ASSERT_TRUE(libtest::waitFor([&] {
        EXPECT_TRUE(pool->interruptAll());
        return query.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    EXPECT_EQ(query.get(), Interrupted);
    EXPECT_FALSE(pool->isClosed());
    EXPECT_EQ(a->checkConnection(), Success);
}

TEST_F(ConnectionPoolTest, FileNamesFollowTheDatabaseTypeAndSchema)
{
    const struct
    {
        int type;
        int schema;
        const char* file;
    } cases[] = {
        {MainDatabase, 0, "m.db"},        {MainDatabase, 1, "p.db"},
        {SeratoDatabase, 1, "sp.db"},     {FileSystemDatabase, 0, "fsm.db"},
        {StreamingDatabase, 1, "stp.db"}, {RekordboxDatabase, 0, "rbm.db"},
    };
    for (const auto& c : cases) {
        const std::string folder = "types/" + std::to_string(c.type);
        auto db = fixture.makeDatabase(folder, c.type);
        auto connection =
            c.schema == 0 ? db->getMetaDataConnection() : db->getPerformanceDataConnection();
        ASSERT_TRUE(connection) << c.file;
        EXPECT_EQ(connection->getDatabasePath(), fixture.path(folder + "/" + c.file));
        EXPECT_EQ(connection->getSchemaType(), c.schema);
        EXPECT_TRUE(connection->tableExists(c.schema == 0 ? "Track" : "PerformanceData"));
    }
}

TEST_F(ConnectionPoolTest, UnknownTypesAndSchemasFailWithALoggedException)
{
    auto unknownType = fixture.makeDatabase("bad", 3);
    EXPECT_FALSE(unknownType->getMetaDataConnection());
    EXPECT_TRUE(fixture.log.contains(
        "Failed to create database connection. Exception (111): Unsupported database type"));
    auto schemaTwo =
        std::make_shared<DatabaseConnectionPool>(fixture.log.callback(), 1, database.get(), 2);
    EXPECT_THROW(UniqueDatabaseConnection(fixture.log.callback(), schemaTwo), librarian::exception);
    EXPECT_TRUE(fixture.log.contains(
        "Failed to create database connection. Exception (112): Unsupported schema type"));
    EXPECT_EQ(schemaTwo->outstandingCount(), 0);
}

TEST_F(ConnectionPoolTest, AConnectionLeftInATransactionIsRolledBackOnItsWayBack)
{
    {
        auto a = lease();
        ASSERT_EQ(a->beginTransaction(), Success);
        ASSERT_EQ(a->execute("INSERT INTO Track (path) VALUES ('lost')", {}), Success);
    }
    auto b = lease();
    EXPECT_FALSE(b->isInTransaction());
    EXPECT_EQ(b->beginTransaction(), Success); // the write lock was given back
    EXPECT_EQ(b->endTransaction(), Success);
    EXPECT_TRUE(libtest::column(*b, "SELECT path FROM Track").empty());
}

TEST_F(ConnectionPoolTest, ALeaseOutlivingItsDatabaseClosesItsConnection)
{
    auto a = lease();
    const std::string file = a->getDatabasePath();
    ASSERT_EQ(a->execute("INSERT INTO Track (path) VALUES ('kept')", {}), Success);
    database.reset();
    EXPECT_FALSE(a->isClosed());
    EXPECT_EQ(libtest::column(*a, "SELECT path FROM Track"), std::vector<std::string>{"kept"});
    a.reset();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file + "-journal")));
    EXPECT_EQ(libtest::shellIntegrity(file), "ok");
}

TEST_F(ConnectionPoolTest, ALeaseAnswersWhatItsConnectionAnswers)
{
    auto a = lease();
    const std::shared_ptr<DatabaseConnectionInterface>& raw = a->connection();
    EXPECT_EQ(a->getDatabasePath(), raw->getDatabasePath());
    EXPECT_EQ(a->getDatabaseUuid(), raw->getDatabaseUuid());
    EXPECT_EQ(a->getSchemaType(), raw->getSchemaType());
    EXPECT_EQ(a->getConnectionType(), 1);
    EXPECT_EQ(a->getDatabase(), database);
    EXPECT_EQ(a->getLibrarian(), fixture.librarian);
    EXPECT_EQ(a->sharedFromThis(), raw);
    EXPECT_EQ(a->tableExists("Track"), raw->tableExists("Track"));
    EXPECT_EQ(a->getDateTimeDisplayExpression("x"), raw->getDateTimeDisplayExpression("x"));
    std::string escapeA;
    std::string escapeRaw;
    EXPECT_EQ(a->escapeLikePattern("50%", escapeA), raw->escapeLikePattern("50%", escapeRaw));
    EXPECT_EQ(escapeA, escapeRaw);
    EXPECT_EQ(a->getDatabaseVersion(), raw->getDatabaseVersion());
    UniqueDatabaseConnection empty(fixture.log.callback(), nullptr);
    EXPECT_TRUE(empty.isClosed());
    EXPECT_EQ(empty.execute("SELECT 1", {}), NotOpen);
}

TEST_F(ConnectionPoolTest, MultiPoolRegistrationRules)
{
    // Nothing registered: backend type 0 hands out no connection.
    EXPECT_FALSE(fixture.librarian->getMultipleDatabaseConnection());
    EXPECT_TRUE(fixture.librarian->addDatabaseToMultipleConnection(database));
    EXPECT_FALSE(fixture.librarian->addDatabaseToMultipleConnection(database));
    EXPECT_TRUE(
        fixture.log.contains("Failed to attach database to multi-connection (error code: 119)."));
    auto other = Database::create(fixture.log.callback(), fixture.librarian, MainDatabase,
                                  fixture.path("x"), 2);
    EXPECT_FALSE(fixture.librarian->addDatabaseToMultipleConnection(other));
    EXPECT_TRUE(fixture.log.contains("(error code: 118)"));
    EXPECT_FALSE(fixture.librarian->addDatabaseToMultipleConnection(nullptr));
    EXPECT_TRUE(fixture.librarian->getMultipleDatabaseConnection());
}

TEST_F(ConnectionPoolTest, AnInMemoryDatabaseIsSharedByTheConnectionsOfItsPool)
{
    auto memory =
        Database::create(fixture.log.callback(), fixture.librarian, FileSystemDatabase, ":memory:");
    EXPECT_EQ(memory->getRootPath(), "memory");
    auto a = memory->createLease(0);
    auto b = memory->createLease(0);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->isTemporary());
    ASSERT_EQ(a->execute("INSERT INTO Track (path) VALUES ('shared')", {}), Success);
    EXPECT_EQ(libtest::column(*b, "SELECT path FROM Track"), std::vector<std::string>{"shared"});
    EXPECT_EQ(a->getDatabaseUuid(), b->getDatabaseUuid());
    auto performance = memory->createLease(1);
    EXPECT_TRUE(performance->tableExists("PerformanceData"));
    EXPECT_FALSE(performance->tableExists("Track"));
    EXPECT_FALSE(QFile::exists("memory")); // no file, no folder
}
