#include "LibraryFixture.h"

#include "librarian/DatabaseInterruptor.h"
#include "librarian/EErrorCode.h"
#include "librarian/MultipleDatabaseConnectionInterface.h"
#include "librarian/StatementInterface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using namespace librarian;

namespace {

// A query that runs until it is interrupted (counts far beyond what a test waits for).
const char* const kEndlessQuery = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                  "WHERE i < 4000000000) SELECT MAX(i) FROM n";

int runEndless(DatabaseConnectionBase& connection)
{
    std::shared_ptr<StatementInterface> statement;
    const int rc = connection.createStatement(kEndlessQuery, statement);
    if (rc != Success)
        return rc;
    std::unique_lock<StatementInterface> lock(*statement);
    return statement->executeForNextResult();
}

class DatabaseInterruptorTest : public ::testing::Test
{
protected:
    void SetUp() override { database = fixture.makeDatabase("drive/Korvel Library"); }

    libtest::LibraryFixture fixture;
    std::shared_ptr<Database> database;
};

} // namespace

TEST_F(DatabaseInterruptorTest, InterruptFromAnotherThreadStopsARunningQuery)
{
    DatabaseInterruptor interruptor;
    auto connection = database->getMetaDataConnection();
    std::atomic<bool> done{false};
    auto query = std::async(std::launch::async, [&] {
        DatabaseInterruptorGuard guard(interruptor, connection);
        const int rc = runEndless(*connection);
        done = true;
        return rc;
    });
    // Interrupting before the query starts holds the connection interrupted as well.
    interruptor.interrupt();
    EXPECT_EQ(query.get(), Interrupted);
    EXPECT_TRUE(interruptor.isInterrupted());
    // The guard has ended: the connection runs statements again.
    EXPECT_EQ(connection->checkConnection(), Success);
}

TEST_F(DatabaseInterruptorTest, AGuardMadeAfterTheInterruptStopsTheQueryAtItsFirstStep)
{
    DatabaseInterruptor interruptor;
    interruptor.interrupt(); // nothing registered: only the flag
    EXPECT_TRUE(interruptor.isInterrupted());
    auto connection = database->getMetaDataConnection();
    {
        DatabaseInterruptorGuard guard(interruptor, connection);
        EXPECT_EQ(runEndless(*connection), Interrupted);
        EXPECT_EQ(connection->execute("SELECT 1", {}), Interrupted);
    }
    EXPECT_EQ(connection->execute("SELECT 1", {}), Success);
}

TEST_F(DatabaseInterruptorTest, NestedGuardsShareOneInterruptor)
{
    DatabaseInterruptor interruptor;
    DatabaseInterruptor copy = interruptor; // copies share the state
    auto outer = database->getMetaDataConnection();
    auto inner = database->createLease(0);
    auto multiple = [this] {
        fixture.librarian->addDatabaseToMultipleConnection(database);
        return fixture.librarian->getMultipleDatabaseConnection();
    }();
    ASSERT_TRUE(multiple);
    DatabaseInterruptorGuard outerGuard(interruptor, outer);
    {
        DatabaseInterruptorGuard innerGuard(interruptor, inner);
        DatabaseInterruptorGuard multipleGuard(interruptor, multiple);
        copy.interrupt();
        EXPECT_EQ(outer->execute("SELECT 1", {}), Interrupted);
        EXPECT_EQ(inner->execute("SELECT 1", {}), Interrupted);
        EXPECT_EQ(runEndless(*multiple), Interrupted);
    }
    // The inner registrations ended; the outer one is still held.
    EXPECT_EQ(inner->execute("SELECT 1", {}), Success);
    EXPECT_EQ(multiple->checkConnection(), Success);
    EXPECT_EQ(outer->execute("SELECT 1", {}), Interrupted);
}
