#include "LibraryFixture.h"

#include "librarian/DatabaseConnectionSqlite.h"
#include "librarian/EErrorCode.h"
#include "librarian/SqliteResultNames.h"
#include "librarian/StatementSqlite.h"
#include "librarian/Value.h"
#include "librarian/ValueNullable.h"
#include "librarian/ValueVariantAccess.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace librarian;

namespace {

class StatementSqliteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        database = fixture.makeDatabase("drive/Korvel Library");
        connection = database->getMetaDataConnection();
        ASSERT_TRUE(connection);
    }

    std::shared_ptr<StatementInterface> prepare(const std::string& sql)
    {
        std::shared_ptr<StatementInterface> statement;
        EXPECT_EQ(connection->createStatement(sql, statement), Success) << sql;
        return statement;
    }

    libtest::LibraryFixture fixture;
    std::shared_ptr<Database> database;
    std::shared_ptr<DatabaseConnectionInterface> connection;
};

} // namespace

TEST_F(StatementSqliteTest, ColumnsAreReadAsTheAskedKind)
{
    const struct
    {
        const char* expression;
        int kind;
        ValueVariant expected;
    } cases[] = {
        {"42", KindInt, 42},
        {"8589934592", KindInt64, 8589934592LL},
        {"'text'", KindText, std::string("text")},
        {"2.5", KindDouble, 2.5},
        {"2.5", KindFloat, 2.5f},
        {"7", KindBool, true},
        {"0", KindBool, false},
        {"x'0102'", KindBlob, Blob{1, 2}},
        {"x''", KindBlob, NullValue()}, // an empty blob reads as NULL
        {"'20240131'", KindDate, std::string("20240131")},
        {"'12:30'", KindTime, std::string("12:30")},
        {"NULL", KindInt, NullValue()},
        {"NULL", KindText, NullValue()},
        {"NULL", KindBlob, NullValue()},
        {"NULL", KindNull, NullValue()}, // NULL wins over the unsupported kind
    };
    for (const auto& c : cases) {
        auto statement = prepare(std::string("SELECT ") + c.expression);
        std::unique_lock<StatementInterface> lock(*statement);
        ASSERT_EQ(statement->executeForNextResult(), Success);
        ValueVariant value;
        ASSERT_EQ(statement->getColumnValue(c.kind, 0, value), Success) << c.expression;
        EXPECT_EQ(value, c.expected) << c.expression << " as kind " << c.kind;
    }
    auto statement = prepare("SELECT 1");
    std::unique_lock<StatementInterface> lock(*statement);
    ValueVariant value = 5;
    EXPECT_EQ(statement->getColumnValue(KindInt, 0, value), NoMoreRows); // before the first step
    ASSERT_EQ(statement->executeForNextResult(), Success);
    EXPECT_EQ(statement->getColumnValue(KindNull, 0, value), UnsupportedColumnKind);
    EXPECT_EQ(value, ValueVariant(5));
    EXPECT_EQ(statement->executeForNextResult(), NoMoreRows);
    EXPECT_EQ(statement->getColumnValue(KindInt, 0, value), NoMoreRows); // after the end
}

TEST_F(StatementSqliteTest, TypedReadersReportNullAndBindingRules)
{
    auto statement = prepare("SELECT ?1, ?2 IS NULL, ?3");
    std::unique_lock<StatementInterface> lock(*statement);
    EXPECT_EQ(statement->bindValue(NullValue(), 1), Success);
    EXPECT_EQ(statement->bindValue(Blob{}, 2), Success); // an empty byte vector binds NULL
    EXPECT_EQ(statement->bindValue(1.5f, 3), Success);
    EXPECT_EQ(statement->bindValue(1, 4), BindFailed); // no such parameter
    ASSERT_EQ(statement->executeForNextResult(), Success);
    int number = 9;
    EXPECT_EQ(statement->getColumnInt(0, number), ValueIsNull);
    EXPECT_EQ(number, 9);
    bool isNullBlob = false;
    EXPECT_EQ(statement->getColumnBool(1, isNullBlob), Success);
    EXPECT_TRUE(isNullBlob);
    double widened = 0;
    EXPECT_EQ(statement->getColumnDouble(2, widened), Success);
    EXPECT_DOUBLE_EQ(widened, 1.5);
}

TEST_F(StatementSqliteTest, UnlockLeavesTheStatementResetAndUnbound)
{
    auto statement = prepare("SELECT ?");
    connection->cacheStatement("test", 1, statement);
    {
        std::unique_lock<StatementInterface> lock(*statement);
        statement->bindValue(std::string("bound"), 1);
        ASSERT_EQ(statement->executeForNextResult(), Success);
    }
    auto cached = connection->getCachedStatement("test", 1);
    ASSERT_EQ(cached, statement);
    std::unique_lock<StatementInterface> lock(*cached);
    ASSERT_EQ(cached->executeForNextResult(), Success);
    ValueVariant value;
    cached->getColumnValue(KindText, 0, value);
    EXPECT_TRUE(isNull(value));
    EXPECT_FALSE(connection->getCachedStatement("unknown", 7));
}

TEST_F(StatementSqliteTest, ConstraintViolationIs92AndTheStatementStaysUsable)
{
    ASSERT_EQ(connection->execute("INSERT INTO Track (id, path) VALUES (1, 'a')", {}), Success);
    auto insert = prepare("INSERT INTO Track (id, path) VALUES (?, ?)");
    std::unique_lock<StatementInterface> lock(*insert);
    EXPECT_EQ(insert->rebind({2, std::string("a")}), ConstraintViolated);
    EXPECT_TRUE(fixture.log.contains("Error in StatementSqlite::executeForNextResult"));
    EXPECT_EQ(insert->rebind({2, std::string("b")}), Success);
    EXPECT_EQ(libtest::column(*connection, "SELECT path FROM Track ORDER BY id"),
              (std::vector<std::string>{"a", "b"}));
}

TEST_F(StatementSqliteTest, PreparationFailureIsCode3WithTheDiagnosticLogged)
{
    std::shared_ptr<StatementInterface> statement;
    EXPECT_EQ(connection->createStatement("SELEC 1", statement), PrepareFailed);
    EXPECT_FALSE(statement);
    EXPECT_TRUE(fixture.log.contains("Error in StatementSqlite::initialize (1)"));
    EXPECT_TRUE(fixture.log.contains("* Query string: SELEC 1"));
    EXPECT_TRUE(fixture.log.contains("* Error: SQLITE_ERROR ("));
    EXPECT_EQ(connection->validateStatement("SELECT 1"), Success);
}

TEST_F(StatementSqliteTest, DumpStateCutsLongQueries)
{
    const std::string exactly100 = "SELECT 1 -- " + std::string(100 - 12, 'x');
    const std::string exactly101 = exactly100 + "y";
    for (const std::string& sql : {exactly100, exactly101}) {
        auto statement = prepare(sql);
        std::ostringstream dump;
        statement->dumpState(dump);
        const std::string expectedQuery = sql.size() > 100 ? sql.substr(0, 97) + "..." : sql;
        EXPECT_NE(dump.str().find("* Query string: " + expectedQuery + "\n"), std::string::npos);
        EXPECT_NE(dump.str().find("Status: Ok"), std::string::npos);
        EXPECT_NE(dump.str().find("* Main db filename: " + connection->getDatabasePath()),
                  std::string::npos);
    }
}

TEST(SqliteResultNamesTest, NamesFallBackToThePrimaryCode)
{
    const struct
    {
        int code;
        const char* name;
    } cases[] = {
        {0, "SQLITE_OK"},           {26, "SQLITE_NOTADB"},
        {266, "SQLITE_IOERR_READ"}, {7434, "SQLITE_IOERR"}, // extended code missing from the table
        {29, "SQLITE_UNKNOWN(29)"}, {101, "SQLITE_DONE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sqliteResultCodeName(c.code), c.name) << c.code;
}

TEST_F(StatementSqliteTest, ReadColumnIntoTakesTheValueInTheColumnsOwnKind)
{
    Value<int> number("Track", "bpm");
    ValueNullable<std::string> text("Track", "title");
    // A statement with nothing prepared (an empty text) answers 24 and leaves the value.
    auto empty = prepare("");
    ASSERT_TRUE(empty);
    number.setValue(5);
    EXPECT_EQ(empty->readColumnInto(KindInt, 0, number), NoConnection);
    EXPECT_EQ(number.getValue(), 5);
    number.setChanged(false);

    auto statement = prepare("SELECT 42, NULL, 'x'");
    std::unique_lock<StatementInterface> lock(*statement);
    EXPECT_EQ(statement->readColumnInto(KindInt, 0, number), NoMoreRows) << "no current row";
    ASSERT_EQ(statement->executeForNextResult(), Success);
    EXPECT_EQ(statement->readColumnInto(number.typeCode(), 0, number), Success);
    EXPECT_EQ(number.getValue(), 42);
    EXPECT_FALSE(number.isChanged()) << "a value read is not a change";
    EXPECT_EQ(statement->readColumnInto(number.typeCode(), 1, number), ValueIsNull);
    EXPECT_EQ(number.getValue(), 42);
    EXPECT_EQ(statement->readColumnInto(text.typeCode(), 1, text), Success);
    EXPECT_TRUE(text.isNull());
    EXPECT_EQ(readColumnInto(*statement, text.typeCode(), 2, text), Success);
    EXPECT_EQ(text.getValue(), "x");
    EXPECT_EQ(statement->readColumnInto(8, 2, text), UnsupportedColumnKind);
}
