#include "LibraryFixture.h"

#include "librarian/DatabaseConnectionSqlite.h"
#include "librarian/EErrorCode.h"
#include "librarian/SqliteFunctions.h"
#include "librarian/StatementInterface.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace librarian;

namespace {

class RegexpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        database = fixture.makeDatabase("drive/Korvel Library");
        connection = database->getMetaDataConnection();
        ASSERT_TRUE(connection);
    }

    // Runs "SELECT ?1 REGEXP ?2": the step's code, and the result when there is one.
    int run(const ValueVariant& text, const ValueVariant& pattern, int& result,
            std::string* error = nullptr)
    {
        std::shared_ptr<StatementInterface> statement;
        int rc = connection->createStatement("SELECT ?1 REGEXP ?2", statement);
        if (rc != Success)
            return rc;
        std::unique_lock<StatementInterface> lock(*statement);
        statement->bindValues({text, pattern});
        rc = statement->executeForNextResult();
        if (rc == Success)
            statement->getColumnInt(0, result);
        if (error) {
            auto sqlite =
                std::dynamic_pointer_cast<DatabaseConnectionSqlite>(connection->sharedFromThis());
            *error = sqlite3_errmsg(sqlite->handle());
        }
        return rc;
    }

    libtest::LibraryFixture fixture;
    std::shared_ptr<Database> database;
    std::shared_ptr<DatabaseConnectionInterface> connection;
};

} // namespace

TEST_F(RegexpTest, MatchesTheWholeTextCaseSensitively)
{
    const struct
    {
        const char* text;
        const char* pattern;
        int expected;
    } cases[] = {
        {"abc", "b", 0}, // a part of the text does not count
        {"abc", ".*b.*", 1},
        {"ABC", "abc", 0},
        {"", "", 1},
        {"a", "", 0},
        {"Track 07.mp3", "Track [0-9]+\\.mp3", 1},
        {"caf\xC3\xA9", "caf.+", 1},
    };
    for (const auto& c : cases) {
        int result = -1;
        ASSERT_EQ(run(std::string(c.text), std::string(c.pattern), result), Success) << c.pattern;
        EXPECT_EQ(result, c.expected) << c.text << " REGEXP " << c.pattern;
    }
}

TEST_F(RegexpTest, BadInputEndsTheStatementWithAnErrorAndNeverCrashes)
{
    const std::string longText(kRegexpMaxTextBytes + 1, 'a');
    const std::string longPattern(kRegexpMaxPatternBytes + 1, 'a');
    const struct
    {
        ValueVariant text;
        ValueVariant pattern;
        const char* message;
    } cases[] = {
        {NullValue(), std::string("a"), "invalid arguments"},
        {std::string("a"), NullValue(), "invalid arguments"},
        {std::string("a"), std::string("("), "cannot use the pattern"},
        {std::string("a"), std::string("[z-a]"), "cannot use the pattern"},
        {std::string("aa"), std::string("(a)\\1"), "cannot use the pattern"}, // back-reference
        {longText, std::string(".*"), "too long"},
        {std::string("a"), longPattern, "too long"},
    };
    for (const auto& c : cases) {
        int result = -1;
        std::string error;
        EXPECT_EQ(run(c.text, c.pattern, result, &error), StepFailed);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // The connection stays usable.
    int result = -1;
    EXPECT_EQ(run(std::string("x"), std::string("x"), result), Success);
    EXPECT_EQ(result, 1);
}

TEST_F(RegexpTest, NestedRepetitionOnLongTextFinishes)
{
    // A backtracking matcher takes exponential time (or overflows its stack) here.
    int result = -1;
    const std::string text(kRegexpMaxTextBytes, 'a');
    ASSERT_EQ(run(text, std::string("(a*)*b"), result), Success);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(run(text, std::string("(a|aa)*"), result), Success);
    EXPECT_EQ(result, 1);
}

TEST(RegexpFunctionTest, BusyHandlerGivesUpAtItsLimit)
{
    setBusyHandlerCallLimit(3);
    EXPECT_NE(sqliteBusyHandler(nullptr, 0), 0);
    EXPECT_NE(sqliteBusyHandler(nullptr, 2), 0);
    EXPECT_EQ(sqliteBusyHandler(nullptr, 3), 0);
    setBusyHandlerCallLimit(0);
    EXPECT_EQ(busyHandlerCallLimit(), kBusyHandlerCallLimit);
    EXPECT_EQ(sqliteBusyHandler(nullptr, kBusyHandlerCallLimit), 0);
}
