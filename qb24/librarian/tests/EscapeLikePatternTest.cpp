#include "LibraryFixture.h"

#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/EscapeLikePattern.h"
#include "librarian/SqliteDialect.h"
#include "librarian/StatementInterface.h"

#include <gtest/gtest.h>

using namespace librarian;

namespace {

struct EscapeCase
{
    std::string text;
    std::string expected;
    std::string escape;
};

std::string allCandidates()
{
    return sqlitedialect::kLikeEscapeCandidates;
}

std::vector<EscapeCase> escapeCases()
{
    const std::string section = "\xC2\xA7";
    std::vector<EscapeCase> cases = {
        {"", "", ""},
        {"plain \\ text", "plain \\ text", ""},
        {"100%", "100\\%", "\\"},
        {"a_b%c", "a\\_b\\%c", "\\"},
        {"x_\\", "x!_\\", "!"},
        {"_\\!", "\xC2\xA7_\\!", section},
        {"%\\!" + section + "$", "&%\\!" + section + "$", "&"},
    };
    // Every candidate present: "z" escapes the wildcards and itself.
    const std::string all = allCandidates() + "%";
    std::string expected;
    for (char c : all) {
        if (c == '%' || c == 'z')
            expected += 'z';
        expected += c;
    }
    cases.push_back({all, expected, "z"});
    return cases;
}

} // namespace

TEST(EscapeLikePatternTest, ChoosesTheFirstAbsentCandidateAndEscapesWildcards)
{
    for (const EscapeCase& c : escapeCases()) {
        std::string escape = "unset";
        EXPECT_EQ(escapeLikePattern(c.text, escape), c.expected) << c.text;
        EXPECT_EQ(escape, c.escape) << c.text;
    }
}

TEST(EscapeLikePatternTest, EscapedTextMatchesItselfLiterallyInSqlite)
{
    libtest::LibraryFixture fixture;
    auto database = fixture.makeDatabase("drive/Korvel Library");
    auto connection = database->getMetaDataConnection();
    ASSERT_TRUE(connection);
    for (const EscapeCase& c : escapeCases()) {
        std::string escape;
        const std::string pattern = connection->escapeLikePattern(c.text, escape);
        // The text itself matches; the text with another character in place of every wildcard
        // does not (unless the text had no wildcard).
        std::string other = c.text;
        for (char& ch : other) {
            if (ch == '%' || ch == '_')
                ch = 'Q';
        }
        std::shared_ptr<StatementInterface> statement;
        if (escape.empty()) {
            ASSERT_EQ(connection->createStatement("SELECT ?1 LIKE ?2, ?3 LIKE ?2", statement),
                      Success);
        } else {
            ASSERT_EQ(connection->createStatement(
                          "SELECT ?1 LIKE ?2 ESCAPE ?3, ?4 LIKE ?2 ESCAPE ?3", statement),
                      Success);
        }
        std::unique_lock<StatementInterface> lock(*statement);
        if (escape.empty()) {
            ASSERT_EQ(statement->bindValues({c.text, pattern, other}), Success);
        } else {
            ASSERT_EQ(statement->bindValues({c.text, pattern, escape, other}), Success);
        }
        ASSERT_EQ(statement->executeForNextResult(), Success);
        int matchesItself = 0;
        int matchesOther = 0;
        statement->getColumnInt(0, matchesItself);
        statement->getColumnInt(1, matchesOther);
        EXPECT_EQ(matchesItself, 1) << c.text;
        EXPECT_EQ(matchesOther, other == c.text ? 1 : 0) << c.text;
    }
}
