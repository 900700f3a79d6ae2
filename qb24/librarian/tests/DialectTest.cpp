#include "LibraryFixture.h"

#include "librarian/DatabaseConnectionSqlite.h"
#include "librarian/EErrorCode.h"

#include <gtest/gtest.h>

using namespace librarian;

namespace {

ColumnDescription col(const std::string& table, const std::string& name, const std::string& type)
{
    ColumnDescription c;
    c.tableName = table;
    c.name = name;
    c.sqlType = type;
    return c;
}

class DialectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        database = fixture.makeDatabase("drive/Korvel Library");
        connection = database->getMetaDataConnection();
        ASSERT_TRUE(connection);
    }

    std::string storedSql(const std::string& name)
    {
        std::vector<std::string> rows = libtest::column(
            *connection, "SELECT sql FROM sqlite_master WHERE name = '" + name + "'");
        return rows.empty() ? std::string() : rows.front();
    }

    libtest::LibraryFixture fixture;
    std::shared_ptr<Database> database;
    std::shared_ptr<DatabaseConnectionInterface> connection;
};

} // namespace

TEST_F(DialectTest, CreateTableTextFromColumnDescriptions)
{
    struct Case
    {
        std::string table;
        std::vector<ColumnDescription> columns;
        std::string expected;
    };
    std::vector<Case> cases;
    {
        auto id = col("T1", "id", "INTEGER");
        id.primaryKey = true;
        auto path = col("T1", "path", "TEXT");
        path.unique = true;
        cases.push_back({"T1",
                         {id, path, col("T1", "title", "TEXT")},
                         "CREATE TABLE T1 ( [id] INTEGER, [path] TEXT, [title] TEXT, PRIMARY KEY ( "
                         "[id] ) , UNIQUE ([path]))"});
    }
    cases.push_back({"T2",
                     {col("T2", "a", "TEXT"), col("T2", "b", "REAL")},
                     "CREATE TABLE T2 ( [a] TEXT, [b] REAL)"});
    {
        auto a = col("T3", "a", "TEXT");
        a.unique = true;
        auto b = col("T3", "b", "TEXT");
        b.unique = true;
        cases.push_back({"T3", {a, b}, "CREATE TABLE T3 ( [a] TEXT, [b] TEXT, UNIQUE ([a],[b]))"});
    }
    {
        // A foreign key over two columns writes its clause once; a column kept in another
        // table is not part of the table but of its key.
        auto x = col("T4", "x", "INTEGER");
        auto y = col("T4", "y", "INTEGER");
        for (ColumnDescription* c : {&x, &y}) {
            c->foreignKey = true;
            c->foreignKeyColumns = {"x", "y"};
            c->constraint = "FOREIGN KEY ([x], [y]) REFERENCES T3 ([a], [b]) ON DELETE CASCADE";
        }
        auto elsewhere = col("T4", "category", "TEXT");
        elsewhere.storedElsewhere = true;
        auto id = col("T4", "id", "INTEGER");
        id.primaryKey = true;
        cases.push_back(
            {"T4",
             {id, x, y, elsewhere},
             "CREATE TABLE T4 ( [id] INTEGER, [x] INTEGER, [y] INTEGER, PRIMARY KEY ( [id] ) , "
             "FOREIGN KEY ([x], [y]) REFERENCES T3 ([a], [b]) ON DELETE CASCADE)"});
    }
    for (const Case& c : cases) {
        ASSERT_EQ(connection->createTable(c.table, c.columns), Success) << c.expected;
        EXPECT_EQ(storedSql(c.table), c.expected);
    }
    EXPECT_NE(connection->createTable("T2", {col("T2", "a", "TEXT")}), Success); // exists already
}

TEST_F(DialectTest, IndicesAndAddedColumns)
{
    auto plain = col("Track", "title", "TEXT");
    EXPECT_EQ(connection->createIndices({}), Success);
    EXPECT_EQ(connection->createIndices({plain}), Success);
    EXPECT_EQ(storedSql("index_Track_title"), "");
    plain.indexed = true;
    EXPECT_EQ(connection->createIndices({plain}), Success);
    EXPECT_EQ(storedSql("index_Track_title"), "CREATE INDEX index_Track_title ON Track ( title )");
    EXPECT_EQ(connection->createIndices({plain}), Success); // IF NOT EXISTS
    auto missing = col("NoTable", "x", "TEXT");
    missing.indexed = true;
    EXPECT_EQ(connection->createIndices({missing}),
              Success); // a text that cannot be prepared is skipped

    auto rating = col("Track", "rating", "INTEGER");
    rating.constraint = "DEFAULT 0";
    EXPECT_FALSE(connection->columnExists("Track", "rating"));
    EXPECT_EQ(connection->addColumn("Track", rating), Success);
    EXPECT_TRUE(connection->columnExists("Track", "rating"));
    auto odd = col("Track", "we\"ird", "TEXT");
    EXPECT_EQ(connection->addColumn("Track", odd), Success);
    EXPECT_TRUE(connection->columnExists("Track", "we\"ird"));
}

TEST_F(DialectTest, DateExpressionsAndConcatenation)
{
    EXPECT_EQ(connection->getIdentifierQuote(), "\"");
    EXPECT_EQ(connection->getOpeningBracket(), "[");
    EXPECT_EQ(connection->getClosingBracket(), "]");
    EXPECT_EQ(connection->getLikeWildcard(), "%");
    EXPECT_EQ(connection->getDateStorageFormat(), "%Y%m%d");
    EXPECT_EQ(connection->getDateTimeStorageFormat(), "%Y%m%d%H%M%S");
    EXPECT_EQ(connection->getDateStorageExpressionBegin() + "c" +
                  connection->getDateStorageExpressionEnd(),
              "strftime(\"%Y%m%d\", datetime(c, \"unixepoch\", \"localtime\"))");
    EXPECT_EQ(connection->getDateTimeStorageExpressionBegin() + "c" +
                  connection->getDateTimeStorageExpressionEnd(),
              "strftime(\"%Y%m%d%H%M%S\", datetime(c, \"unixepoch\", \"localtime\"))");
    EXPECT_EQ(connection->getDateDisplayExpression("added"),
              "strftime(\"%d/%m/%Y\", datetime(added, \"unixepoch\", \"localtime\"))");
    EXPECT_EQ(connection->joinConcatenated({"a", "b"}, true), "\"a\" || \"b\"");
    EXPECT_EQ(connection->joinConcatenated({"a", "b"}, false), "a || b");
    EXPECT_EQ(connection->joinConcatenated({"say \"hi\""}, true), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(connection->joinConcatenated({}, true), "");

    // The librarian's formats drive the display; SQLite computes the text.
    fixture.librarian->setDateTimeFormat("%Y");
    std::string year;
    ASSERT_EQ(connection->formatDateTime(10ull * 366 * 86400, year), Success);
    EXPECT_EQ(year, "1980");
    std::vector<std::string> stored =
        libtest::column(*connection, "SELECT " + connection->getDateStorageExpressionBegin() +
                                         "315964800" + connection->getDateStorageExpressionEnd());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front().substr(0, 4), "1980");

    // Without a librarian the defaults are used.
    auto orphan = std::dynamic_pointer_cast<DatabaseConnectionSqlite>(connection->sharedFromThis());
    ASSERT_TRUE(orphan);
    connection.reset();
    std::weak_ptr<Database> weak = database;
    database.reset();
    ASSERT_TRUE(weak.expired());
    EXPECT_EQ(orphan->getDateFormat(), "%d/%m/%Y");
    EXPECT_EQ(orphan->getDateTimeFormat(), "%d/%m/%Y %H:%M");
}
