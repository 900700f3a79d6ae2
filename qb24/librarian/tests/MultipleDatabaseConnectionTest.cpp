#include "LibraryFixture.h"

#include "librarian/DatabaseConnectionSqlite.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/MultipleDatabaseConnectionPool.h"
#include "librarian/MultipleDatabaseConnectionSqlite.h"
#include "librarian/StatementInterface.h"
#include "librarian/UniqueMultipleDatabaseConnection.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace librarian;

namespace {

class MultipleDatabaseConnectionTest : public ::testing::Test
{
protected:
    // A drive folder with its library database and `tracks` tracks named after the drive.
    std::shared_ptr<Database> drive(const std::string& name, int tracks, int type = MainDatabase)
    {
        auto database = fixture.makeDatabase(name + "/Korvel Library", type);
        auto connection = database->getMetaDataConnection();
        EXPECT_TRUE(connection);
        for (int i = 0; i < tracks; ++i)
            EXPECT_EQ(connection->execute("INSERT INTO Track (path) VALUES (?)",
                                          {name + "/" + std::to_string(i)}),
                      Success);
        return database;
    }

    std::vector<std::string> allPaths(MultipleDatabaseConnectionInterface& connection)
    {
        std::string sql;
        for (int i = 0; i < connection.getDatabaseCount(); ++i) {
            const std::string alias = connection.getDatabaseAlias(i);
            if (i)
                sql += " UNION ";
            sql += "SELECT path, " + std::to_string(i) + " AS SourceDatabase FROM " +
                   (alias.empty() ? "" : alias + ".") + "Track";
        }
        sql += " ORDER BY path";
        std::vector<std::string> paths;
        std::shared_ptr<StatementInterface> statement;
        EXPECT_EQ(connection.createStatement(sql, statement), Success) << sql;
        if (!statement)
            return paths;
        std::unique_lock<StatementInterface> lock(*statement);
        while (statement->executeForNextResult() == Success) {
            std::string path;
            statement->getColumnString(0, path);
            paths.push_back(path);
        }
        return paths;
    }

    libtest::LibraryFixture fixture;
};

} // namespace

TEST_F(MultipleDatabaseConnectionTest, AttachedDrivesAreQueriedTogether)
{
    // Quotes in folder names reach SQLite only as bound values.
    auto usb = drive("USB 'one'", 2);
    auto sd = drive("SD \"two\"", 1);
    auto serato = drive("serato", 1, SeratoDatabase);
    for (const auto& database : {usb, sd, serato})
        ASSERT_TRUE(fixture.librarian->addDatabaseToMultipleConnection(database));
    auto connection = fixture.librarian->getMultipleDatabaseConnection();
    ASSERT_TRUE(connection);
    ASSERT_EQ(connection->getDatabaseCount(), 3);
    std::vector<std::string> aliases;
    for (int i = 0; i < 3; ++i)
        aliases.push_back(connection->getDatabaseAlias(i));
    EXPECT_EQ(aliases, (std::vector<std::string>{"", "db1", "db2"}));
    EXPECT_EQ(connection->getDatabaseAlias(3), "");
    EXPECT_FALSE(connection->getConnection(3));
    EXPECT_EQ(allPaths(*connection),
              (std::vector<std::string>{"SD \"two\"/0", "USB 'one'/0", "USB 'one'/1", "serato/0"}));
    EXPECT_EQ(connection->getConnectionsOfType(MainDatabase).size(), 2u);
    EXPECT_EQ(connection->getConnectionsOfType(SeratoDatabase).size(), 1u);
    EXPECT_TRUE(connection->getConnectionsOfType(0).empty());
    EXPECT_EQ(connection->getLikeEscapeCharacter(), "\\");
    EXPECT_EQ(connection->checkConnection(), Success);
}

TEST_F(MultipleDatabaseConnectionTest, DetachingKeepsAliasesAlignedWithConnections)
{
    auto a = drive("a", 1);
    auto b = drive("b", 1);
    auto c = drive("c", 1);
    MultipleDatabaseConnectionSqlite connection(fixture.log.callback(), std::string(),
                                                MetaDataSchema);
    for (const auto& database : {a, b, c})
        ASSERT_EQ(connection.attachDatabase(database), Success);
    EXPECT_EQ(connection.attachDatabase(b), AlreadyAttached);
    EXPECT_EQ(connection.attachDatabase(nullptr), NoDatabaseGiven);
    auto unrelated = drive("unrelated", 0);
    EXPECT_EQ(connection.detach(unrelated), Success); // not attached: nothing runs
    EXPECT_EQ(connection.getDatabaseCount(), 3);
    ASSERT_EQ(connection.detach(b), Success);
    ASSERT_EQ(connection.getDatabaseCount(), 2);
    EXPECT_EQ(connection.getDatabaseAlias(1), "db2");
    EXPECT_EQ(connection.getConnection(1)->getDatabase(), c);
    EXPECT_EQ(allPaths(connection), (std::vector<std::string>{"a/0", "c/0"}));
    ASSERT_EQ(connection.attachDatabase(b), Success);
    EXPECT_EQ(connection.getDatabaseAlias(2), "db3");
    EXPECT_EQ(allPaths(connection), (std::vector<std::string>{"a/0", "b/0", "c/0"}));
}

TEST_F(MultipleDatabaseConnectionTest, AttachRefusesOtherSchemasAndEmptyConnections)
{
    auto a = drive("a", 0);
    MultipleDatabaseConnectionSqlite meta(fixture.log.callback(), std::string(), MetaDataSchema);
    EXPECT_EQ(meta.attach(a->getPerformanceDataConnection(), false), MetaDataSchemaMismatch);
    MultipleDatabaseConnectionSqlite performance(fixture.log.callback(), std::string(),
                                                 PerformanceDataSchema);
    EXPECT_EQ(performance.attach(a->getMetaDataConnection(), false), PerformanceSchemaMismatch);
    MultipleDatabaseConnectionSqlite odd(fixture.log.callback(), std::string(), 5);
    EXPECT_EQ(odd.attachDatabase(a), UnsupportedSchemaKind);
    std::shared_ptr<StatementInterface> statement;
    EXPECT_EQ(meta.createStatement("SELECT 1", statement), NoConnectionsInMultiConnection);
    EXPECT_TRUE(meta.isClosed());
    EXPECT_EQ(performance.attachDatabase(a), Success);
    EXPECT_EQ(performance.getDatabasePath(), fixture.path("a/Korvel Library/p.db"));
}

TEST_F(MultipleDatabaseConnectionTest, PooledConnectionsFollowRegistrations)
{
    auto a = drive("a", 1);
    auto b = drive("b", 1);
    ASSERT_TRUE(fixture.librarian->addDatabaseToMultipleConnection(a));
    MultipleDatabaseConnectionInterface* first = nullptr;
    {
        auto connection = fixture.librarian->getMultipleDatabaseConnection();
        first = std::static_pointer_cast<UniqueMultipleDatabaseConnection>(connection)
                    ->connection()
                    .get();
        EXPECT_EQ(allPaths(*connection), std::vector<std::string>{"a/0"});
    }
    // Registered after the connection was made: attached when the connection is handed out again.
    ASSERT_TRUE(fixture.librarian->addDatabaseToMultipleConnection(b));
    {
        auto connection = fixture.librarian->getMultipleDatabaseConnection();
        EXPECT_EQ(std::static_pointer_cast<UniqueMultipleDatabaseConnection>(connection)
                      ->connection()
                      .get(),
                  first);
        EXPECT_EQ(allPaths(*connection), (std::vector<std::string>{"a/0", "b/0"}));
        // Removed while leased: the next connection is a fresh one without it, and the leased
        // one detaches it when it comes back.
        fixture.librarian->removeDatabaseFromMultipleConnection(b);
        auto fresh = fixture.librarian->getMultipleDatabaseConnection();
        EXPECT_EQ(allPaths(*fresh), std::vector<std::string>{"a/0"});
    }
    auto pool = fixture.librarian->getMultipleDatabaseConnectionPool();
    EXPECT_EQ(pool->idleCount(), 2);
    auto connection = fixture.librarian->getMultipleDatabaseConnection();
    EXPECT_EQ(allPaths(*connection), std::vector<std::string>{"a/0"});
}
