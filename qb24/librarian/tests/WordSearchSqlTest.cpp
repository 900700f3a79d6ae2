// The SQL fragments of the word search: literal quoting, date texts, the match operator and the
// category conditions for dates and musical keys (in several key notations), and the choice of
// searched columns.
#include "SearchFixture.h"

#include "librarian/WordSearchSql.h"

#include <gtest/gtest.h>

using namespace librarian;
using namespace librarian::wordsearch;

namespace {

SubqueryRecord record(const std::string& word)
{
    SubqueryRecord r;
    r.sideTable = "MetaDataInteger";
    r.keyColumn = "id";
    r.correlation = "t.id = m.id";
    r.escapedWord = word;
    r.likePattern = "%" + word + "%";
    return r;
}

} // namespace

TEST(WordSearchSqlTest, LiteralsDateTextsAndMatchOperators)
{
    EXPECT_EQ(quoteLiteral("it's"), "'it''s'");
    EXPECT_EQ(quoteLiteral(""), "''");

    searchtest::SearchFixture f;
    f.librarian().setDateFormat("%Y'%m");
    Track track;
    EXPECT_EQ(dateText("t.bpm", track.bpm, f.librarian()), "t.bpm");
    EXPECT_EQ(dateText("m.value", track.dateAdded, f.librarian()),
              "strftime( '%Y''%m' , datetime(m.value, 'unixepoch', 'localtime'))");
    EXPECT_EQ(dateText("m.value", track.lastPlayed, f.librarian()),
              "strftime( " + quoteLiteral(f.librarian().getDateTimeFormat()) +
                  " , datetime(m.value, 'unixepoch', 'localtime'))");

    EXPECT_EQ(matchOperator(true, "\\"), " = ?");
    EXPECT_EQ(matchOperator(false, ""), " LIKE ? ");
    EXPECT_EQ(matchOperator(false, "\\"), " LIKE ?  ESCAPE '\\'");
    EXPECT_EQ(escapeWith("5%_x!", "!"), "5!%!_x!!");
    EXPECT_EQ(escapeWith("5%", ""), "5%");
}

TEST(WordSearchSqlTest, CategoryConditionsForDatesAndKeys)
{
    searchtest::SearchFixture f;
    Track track;

    const CategoryCondition date =
        categoryCondition(track.dateAdded, record("2021"), DateCategoryCondition, f.librarian());
    EXPECT_EQ(date.text, "(m.type = 3 AND " + dateText("m.value", track.dateAdded, f.librarian()) +
                             " LIKE ? )");
    EXPECT_EQ(date.values, std::vector<ValueVariant>{std::string("%2021%")});

    // Keys by name in the notation the librarian yields.
    const struct
    {
        int notation;
        std::string word;
        std::vector<std::string> keys;
    } cases[] = {
        {4, "8a", {"1"}},
        {4, "1", {"4", "5", "6", "7", "8", "9", "10", "11"}},
        {0, "m", {"1", "3", "5", "7", "9", "11", "13", "15", "17", "19", "21", "23"}},
        {1, "a#", {"15", "20"}},
        {3, "12M", {"23"}},
        {0, "house", {}},
        {5, "C", {}}, // no key display: nothing is a key name
    };
    for (const auto& c : cases) {
        const int notation = c.notation;
        f.librarian().setKeyNotationFunction([notation] { return notation; });
        const CategoryCondition key =
            categoryCondition(track.key, record(c.word), KeyCategoryCondition, f.librarian());
        std::vector<ValueVariant> expected(c.keys.begin(), c.keys.end());
        EXPECT_EQ(key.values, expected) << c.notation << " " << c.word;
        if (c.keys.empty()) {
            EXPECT_EQ(key.text, "(m.type = 4 AND 1 = 0 )");
        } else {
            std::string tests;
            for (std::size_t i = 0; i < c.keys.size(); ++i)
                tests += (i ? " OR " : "") + std::string("m.value = ?");
            EXPECT_EQ(key.text, "(m.type = 4 AND (" + tests + "))");
        }
    }
}

TEST(WordSearchSqlTest, SearchedColumns)
{
    Track track;
    Track excludedFrom;
    // Plain columns: the searchable ones in column-table order, the excluded file name left out.
    std::vector<std::string> names;
    for (const ValueBase* column : searchedPlainColumns(track, {&excludedFrom.filename}))
        names.push_back(column->columnName());
    EXPECT_EQ(names, (std::vector<std::string>{"playOrder", "length", "bpm", "year", "bpmAnalyzed",
                                               "uri"}));

    // Category columns grouped by side table; an excluded category leaves its group.
    const ReferenceColumnGroups groups = searchedReferenceColumns(track, {&excludedFrom.title});
    ASSERT_EQ(groups.size(), 2u);
    const auto& texts = groups.at({"MetaData", "id"});
    EXPECT_EQ(std::find(texts.begin(), texts.end(), &track.title), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), &track.artist), texts.end());
    const auto& numbers = groups.at({"MetaDataInteger", "id"});
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), &track.key), numbers.end());

    EXPECT_TRUE(samePlainColumn(track.bpm, excludedFrom.bpm));
    EXPECT_FALSE(samePlainColumn(track.bpm, excludedFrom.year));
    EXPECT_TRUE(sameCategoryColumn(track.title, excludedFrom.title));
    EXPECT_FALSE(sameCategoryColumn(track.title, excludedFrom.artist));
    // The primary key reports table Track and column id like every category column, but it is
    // not one.
    EXPECT_FALSE(sameCategoryColumn(track.title, excludedFrom.id));
    EXPECT_EQ(categoryNumber(track.genre), 4);
    EXPECT_EQ(categoryNumber(track.packed), -1);
}
