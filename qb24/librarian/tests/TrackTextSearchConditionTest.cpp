// The search condition of a list's track query: its text (joins written once per column key,
// the escape clause, excluded columns), and what it matches when run over a playlist's
// entries on a real drive database (words that must all match, words of which one must).
#include "SearchFixture.h"

#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/EListType.h"
#include "librarian/StatementInterface.h"
#include "librarian/TrackTextSearchCondition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace librarian;
using searchtest::TrackSpec;

namespace {

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Every searchable column of a prototype track except those named.
std::vector<ValueBase*> allBut(Track& prototype, const std::vector<const ValueBase*>& kept)
{
    std::vector<ValueBase*> excluded;
    for (std::size_t i = 0; i < prototype.valueCount(); ++i) {
        ValueBase* column = prototype.valueAt(i);
        if (std::find(kept.begin(), kept.end(), column) == kept.end())
            excluded.push_back(column);
    }
    return excluded;
}

class TrackTextSearchConditionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        database = f.mainDatabase("USB1");
        ASSERT_TRUE(database);
        connection = database->getMetaDataConnection();
        ASSERT_TRUE(connection);
    }

    struct Built
    {
        int rc = -1;
        std::string joins;
        std::string condition;
        std::vector<ValueVariant> conditionValues;
        std::vector<ValueVariant> joinValues;
    };
    Built build(bool allWords, const std::vector<std::string>& words,
                const std::vector<ValueBase*>& excluded)
    {
        Built built;
        std::ostringstream joins;
        std::ostringstream condition;
        built.rc = buildTrackTextSearchCondition(allWords, *connection, joins, condition, words,
                                                 excluded, aliases, joinCounter,
                                                 built.conditionValues, built.joinValues, 2);
        built.joins = joins.str();
        built.condition = condition.str();
        return built;
    }

    searchtest::SearchFixture f;
    std::shared_ptr<Database> database;
    std::shared_ptr<DatabaseConnectionInterface> connection;
    std::map<std::string, std::string> aliases;
    int joinCounter = 0;
};

} // namespace

TEST_F(TrackTextSearchConditionTest, ShapeOfTheConditionAndItsJoins)
{
    Track prototype;
    // Title and artist (two categories of MetaData) and the file name (a plain column).
    const auto excluded =
        allBut(prototype, {&prototype.title, &prototype.artist, &prototype.filename});
    Built first = build(true, {"blue", "night"}, excluded);
    ASSERT_EQ(first.rc, Success);
    EXPECT_EQ(first.joins, "LEFT JOIN Track AS j1 ON j1.id = tl.trackId "
                           "LEFT JOIN MetaData AS j2 ON j2.id = tl.trackId AND j2.type = ? "
                           "LEFT JOIN MetaData AS j3 ON j3.id = tl.trackId AND j3.type = ? ");
    EXPECT_EQ(first.joinValues, (std::vector<ValueVariant>{1, 2}));
    EXPECT_EQ(first.condition,
              " AND ( ( j1.filename LIKE ?  OR j2.text LIKE ?  OR j3.text LIKE ?  )  AND  ( "
              "j1.filename LIKE ?  OR j2.text LIKE ?  OR j3.text LIKE ?  )  ) ");
    EXPECT_EQ(first.conditionValues.size(), 6u);
    EXPECT_EQ(first.conditionValues[0], ValueVariant(std::string("%blue%")));
    EXPECT_EQ(first.conditionValues[3], ValueVariant(std::string("%night%")));

    // The second call of the same query (one word must match) reuses the joins.
    Built second = build(false, {"a", "b"}, excluded);
    ASSERT_EQ(second.rc, Success);
    EXPECT_EQ(second.joins, "");
    EXPECT_TRUE(second.joinValues.empty());
    EXPECT_EQ(count(second.condition, " OR  ( "), 1u);
    EXPECT_EQ(joinCounter, 3);
}

TEST_F(TrackTextSearchConditionTest, OneEscapeClauseFitsEveryWordOfTheCall)
{
    Track prototype;
    const auto excluded = allBut(prototype, {&prototype.title, &prototype.filename});
    Built plain = build(true, {"blue", "night"}, excluded);
    EXPECT_EQ(count(plain.condition, "ESCAPE"), 0u);

    // One word needs escaping, another holds the first escape candidate: the escape character
    // is one that no word holds, and every comparison names it.
    aliases.clear();
    Built mixed = build(true, {"50%", "a\\b"}, excluded);
    EXPECT_EQ(count(mixed.condition, " LIKE ? "), 4u);
    EXPECT_EQ(count(mixed.condition, "ESCAPE '!' "), 4u);
    EXPECT_EQ(mixed.conditionValues[0], ValueVariant(std::string("%50!%%")));
    EXPECT_EQ(mixed.conditionValues[2], ValueVariant(std::string("%a\\b%")));
}

TEST_F(TrackTextSearchConditionTest, ExcludedAndListColumns)
{
    Track prototype;
    // Everything excluded: no join and no comparison; the condition matches nothing.
    std::vector<ValueBase*> everything = allBut(prototype, {});
    Built none = build(true, {"x"}, everything);
    ASSERT_EQ(none.rc, Success);
    EXPECT_EQ(none.joins, "");
    EXPECT_EQ(none.condition, " AND ( 0  ) ");

    // Two categories of MetaDataInteger: two joins, each with its own category bound.
    auto kept = allBut(prototype, {&prototype.rating, &prototype.controllerCompatibility});
    Built integers = build(false, {"2"}, kept);
    EXPECT_EQ(count(integers.joins, "LEFT JOIN MetaDataInteger"), 2u);
    EXPECT_EQ(integers.joinValues, (std::vector<ValueVariant>{5, 12}));
}

TEST_F(TrackTextSearchConditionTest, MatchesOverAPlaylistsEntries)
{
    auto tracks = f.insertSpecs(database, {
                                              {"Blue Night", "Echo"},
                                              {"Amber Rain", "Blue Tide"},
                                              {"night shift", "Zero"},
                                              {"100% Pure", "Glass"},
                                              {"100 Pure", "Glass"},
                                          });
    ASSERT_EQ(tracks.size(), 5u);
    auto list = f.makeList(database, Playlist, "Set", tracks);
    ASSERT_TRUE(list);
    EXPECT_EQ(searchtest::SearchFixture::integrity(database), "ok");

    // Runs the list query of the playlist with the two word lists; the titles of the matches.
    auto run = [&](const std::vector<std::string>& allWords,
                   const std::vector<std::string>& anyWords) {
        aliases.clear();
        joinCounter = 0;
        std::ostringstream joins;
        std::ostringstream condition;
        std::vector<ValueVariant> conditionValues;
        std::vector<ValueVariant> joinValues;
        if (!allWords.empty()) {
            EXPECT_EQ(buildTrackTextSearchCondition(true, *connection, joins, condition, allWords,
                                                    {}, aliases, joinCounter, conditionValues,
                                                    joinValues, 2),
                      Success);
        }
        if (!anyWords.empty()) {
            EXPECT_EQ(buildTrackTextSearchCondition(false, *connection, joins, condition, anyWords,
                                                    {}, aliases, joinCounter, conditionValues,
                                                    joinValues, 2),
                      Success);
        }
        const std::string sql = "SELECT tl.trackId FROM ListTrackList AS tl " + joins.str() +
                                " WHERE tl.listId = ? AND tl.listType = ? " + condition.str() +
                                " ORDER BY tl.trackNumber";
        std::vector<ValueVariant> values = joinValues;
        values.emplace_back(list->id.getValue());
        values.emplace_back(static_cast<int>(Playlist));
        values.insert(values.end(), conditionValues.begin(), conditionValues.end());
        std::shared_ptr<StatementInterface> statement;
        std::vector<std::string> titles;
        EXPECT_EQ(connection->createStatement(sql, statement), Success) << sql;
        if (!statement)
            return titles;
        std::unique_lock<StatementInterface> lock(*statement);
        EXPECT_EQ(statement->bindValues(values), Success);
        while (statement->executeForNextResult() == Success) {
            long long id = 0;
            statement->getColumnInt64(0, id);
            for (const auto& track : tracks) {
                if (track->id.getValue() == id)
                    titles.push_back(track->title.getValue());
            }
        }
        return titles;
    };

    EXPECT_EQ(run({"blue", "NIGHT"}, {}), std::vector<std::string>{"Blue Night"});
    EXPECT_EQ(run({}, {"zero", "amber"}), (std::vector<std::string>{"Amber Rain", "night shift"}));
    EXPECT_EQ(run({"blue"}, {"tide", "echo"}),
              (std::vector<std::string>{"Blue Night", "Amber Rain"}));
    EXPECT_EQ(run({"100%"}, {}), std::vector<std::string>{"100% Pure"});
    EXPECT_EQ(run({"pure"}, {}), (std::vector<std::string>{"100% Pure", "100 Pure"}));
}
