// The track query on two real drive folders: searching by words (all must match, case does not
// matter, LIKE wildcards are literal, dates and musical keys as the user sees them), sorting by
// every kind of column across both drives' attached databases, the collection's filter, the
// restriction to a base collection (a playlist answers through its own list query), the batches
// in which rows reach the result, and the result codes.
#include "SearchFixture.h"
#include "TableFixture.h"

#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/Device.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/EListType.h"
#include "librarian/MultipleDatabaseConnectionInterface.h"
#include "librarian/StatementInterface.h"
#include "librarian/TrackQueryBuilder.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <thread>

using namespace librarian;
using searchtest::TrackSpec;

namespace {

long long localTime(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0)).toSecsSinceEpoch();
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class TrackQueryBuilderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        usb1 = f.mainDatabase("USB1");
        usb2 = f.mainDatabase("USB2");
        ASSERT_TRUE(usb1 && usb2);
        specs1 = {
            {"Blue Night", "Echo Drift", "", "House", "", 120, 121.5, 2001, 300, 1, 100,
             localTime(2021, 3, 5)},
            {"Amber Rain",
             "Blue Tide",
             "",
             "Techno",
             "",
             128,
             {},
             2003,
             200,
             2,
             200,
             localTime(2020, 1, 2)},
            {"night shift", "Zero", "", "House", "", 90, 89.994, {}, 61, 7, 300, {}},
            {"100% Pure", "Glass", "", "", "", 100, {}, 1999, 150, -1, 400, localTime(2019, 6, 1)},
            {"100 Pure", "Glass", "", "", "", 101, {}, 2001, 151, -1, 500, {}},
            {"a_b", "Pulse", "", "", "", 102, {}, {}, 152, -1, 600, {}},
            {"axb", "Pulse", "", "", "", 103, {}, {}, 153, -1, 700, {}},
            {"50\\50%", "Amber", "", "", "", 104, {}, {}, 154, -1, 800, {}},
        };
        specs2 = {
            {"Blue Moon",
             "Night Owl",
             "",
             "House",
             "",
             125,
             {},
             2005,
             240,
             4,
             900,
             localTime(2022, 7, 9)},
            {"Deep Blue", "Night", "", "House", "", 126, {}, 2005, 241, 4, 1000, {}, true},
        };
        tracks1 = f.insertSpecs(usb1, specs1);
        tracks2 = f.insertSpecs(usb2, specs2);
        ASSERT_EQ(tracks1.size(), specs1.size());
        ASSERT_EQ(tracks2.size(), specs2.size());
        EXPECT_EQ(searchtest::SearchFixture::integrity(usb1), "ok");
        EXPECT_EQ(searchtest::SearchFixture::integrity(usb2), "ok");
    }

    std::vector<std::string> search(const std::vector<std::string>& words,
                                    const TrackOrdering& sorting = {},
                                    const std::vector<ValueBase*>& excluded = {})
    {
        auto result = f.collection();
        EXPECT_EQ(f.search(words, sorting, result, excluded), Success);
        return f.titles(*result);
    }
    static std::vector<std::string> sorted(std::vector<std::string> titles)
    {
        std::sort(titles.begin(), titles.end());
        return titles;
    }

    searchtest::SearchFixture f;
    std::shared_ptr<Database> usb1;
    std::shared_ptr<Database> usb2;
    std::vector<TrackSpec> specs1;
    std::vector<TrackSpec> specs2;
    std::vector<std::shared_ptr<Track>> tracks1;
    std::vector<std::shared_ptr<Track>> tracks2;
};

} // namespace

TEST_F(TrackQueryBuilderTest, EveryWordMustMatchSomeColumnOnEitherDrive)
{
    // "night" and "blue" in any letter case, in the same or in different columns; the external
    // entry on USB2 is left out of a main-database browse.
    EXPECT_EQ(sorted(search({"NIGHT", "blue"})),
              (std::vector<std::string>{"Blue Moon", "Blue Night"}));
    EXPECT_EQ(sorted(search({"night"})),
              (std::vector<std::string>{"Blue Moon", "Blue Night", "night shift"}));

    // Without the artist column "Blue Moon" matches "night" nowhere else.
    Track prototype;
    EXPECT_EQ(search({"night", "blue"}, {}, {&prototype.artist}),
              std::vector<std::string>{"Blue Night"});
}

TEST_F(TrackQueryBuilderTest, WildcardsAndTheEscapeCharacterMatchLiterally)
{
    const struct
    {
        std::string word;
        std::vector<std::string> titles;
    } cases[] = {
        {"100%", {"100% Pure"}},
        {"0 p", {"100 Pure"}},
        {"a_b", {"a_b"}},
        {"_", {"a_b"}},
        // The word holds the first escape candidate (a backslash), so another one is used.
        {"\\50%", {"50\\50%"}},
        {"\\50_", {}},
        {"%", {"100% Pure", "50\\50%"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sorted(search({c.word})), sorted(c.titles)) << c.word;
}

TEST_F(TrackQueryBuilderTest, DatesAndKeysAreSearchedAsShown)
{
    // The date added as the librarian shows it ("%d/%m/%Y").
    EXPECT_EQ(search({"03/2021"}), std::vector<std::string>{"Blue Night"});
    // Key 1 is "8A" in the Camelot notation, "Am" in notation 0; key 7 is "F#m".
    f.librarian().setKeyNotationFunction([] { return 4; });
    EXPECT_EQ(search({"8a"}), std::vector<std::string>{"Blue Night"});
    f.librarian().setKeyNotationFunction([] { return 0; });
    EXPECT_EQ(search({"F#m"}), std::vector<std::string>{"night shift"});
    // Without a notation function the first notation is used (no exception leaves the query).
    f.librarian().setKeyNotationFunction(nullptr);
    EXPECT_EQ(search({"F#m"}), std::vector<std::string>{"night shift"});
    // The analysed tempo is compared rounded to the librarian's decimals.
    f.librarian().setBpmDecimals(1);
    EXPECT_EQ(search({"121.5"}), std::vector<std::string>{"Blue Night"});
    EXPECT_EQ(search({"90.0"}), std::vector<std::string>{"night shift"});
}

TEST_F(TrackQueryBuilderTest, SortOrdersAcrossBothDrives)
{
    // Every track of both drives but the external one, with its values.
    std::vector<TrackSpec> all = specs1;
    all.push_back(specs2[0]);
    using Less = std::function<bool(const TrackSpec&, const TrackSpec&)>;
    const std::string root1 = f.librarian().getDeviceOfDatabase(*usb1)->rootPath();
    const struct
    {
        const char* name;
        TrackOrdering sorting;
        Less less;
    } cases[] = {
        {"title",
         {{TrackColumnTitle, OrderAscending}},
         [](const TrackSpec& a, const TrackSpec& b) { return upper(a.title) < upper(b.title); }},
        {"title descending",
         {{TrackColumnTitle, OrderDescending}},
         [](const TrackSpec& a, const TrackSpec& b) { return upper(a.title) > upper(b.title); }},
        {"artist, then tempo descending",
         {{TrackColumnArtist, OrderAscending}, {TrackColumnBpm, OrderDescending}},
         [](const TrackSpec& a, const TrackSpec& b) {
             if (upper(a.artist) != upper(b.artist))
                 return upper(a.artist) < upper(b.artist);
             return *a.bpm > *b.bpm;
         }},
        {"analysed tempo, the tempo where there is none",
         {{TrackColumnBpmAnalyzed, OrderAscending}},
         [](const TrackSpec& a, const TrackSpec& b) {
             return a.bpmAnalyzed.value_or(*a.bpm) < b.bpmAnalyzed.value_or(*b.bpm);
         }},
        {"length descending",
         {{TrackColumnLength, OrderDescending}},
         [](const TrackSpec& a, const TrackSpec& b) { return a.length > b.length; }},
        {"date added (no date first), then title",
         {{TrackColumnDateAdded, OrderAscending}, {TrackColumnTitle, OrderAscending}},
         [](const TrackSpec& a, const TrackSpec& b) {
             const long long da = a.dateAdded.value_or(-1), db = b.dateAdded.value_or(-1);
             return da != db ? da < db : upper(a.title) < upper(b.title);
         }},
        {"file size descending",
         {{TrackColumnFileBytes, OrderDescending}},
         [](const TrackSpec& a, const TrackSpec& b) { return a.fileBytes > b.fileBytes; }},
        {"drive, then title",
         {{TrackColumnDrive, OrderAscending}, {TrackColumnTitle, OrderAscending}},
         [&](const TrackSpec& a, const TrackSpec& b) {
             const bool firstA = std::find_if(specs1.begin(), specs1.end(), [&](const auto& s) {
                                     return s.title == a.title;
                                 }) != specs1.end();
             const bool firstB = std::find_if(specs1.begin(), specs1.end(), [&](const auto& s) {
                                     return s.title == b.title;
                                 }) != specs1.end();
             return firstA != firstB ? firstA : upper(a.title) < upper(b.title);
         }},
    };
    ASSERT_LT(root1, f.librarian().getDeviceOfDatabase(*usb2)->rootPath());
    for (const auto& c : cases) {
        std::vector<TrackSpec> expected = all;
        std::stable_sort(expected.begin(), expected.end(), c.less);
        std::vector<std::string> titles;
        for (const auto& spec : expected)
            titles.push_back(spec.title);
        EXPECT_EQ(search({}, c.sorting), titles) << c.name;
    }
}

TEST_F(TrackQueryBuilderTest, ATrackWithoutASideTableRowKeepsItsPlaceInTheOrder)
{
    // Nothing ever writes the category of column 19: sorting by it still lists every track.
    EXPECT_EQ(search({}, {{TrackColumnFurtherText14, OrderAscending}}).size(), 9u);
    // A track whose title row is gone sorts first (as NULL) instead of disappearing.
    auto lease = usb1->getMetaDataConnection();
    ASSERT_EQ(lease->execute("DELETE FROM MetaData WHERE id = ? AND type = 1",
                             {tracks1[1]->id.getValue()}),
              Success);
    lease.reset();
    auto result = f.collection();
    ASSERT_EQ(f.search({}, {{TrackColumnTitle, OrderAscending}}, result), Success);
    ASSERT_EQ(result->size(), 9u);
    EXPECT_EQ(result->getUniversalIdAt(0), tracks1[1]->getUniversalId());
    EXPECT_EQ(searchtest::SearchFixture::integrity(usb1), "ok");
}

TEST_F(TrackQueryBuilderTest, TheResultCollectionsFilterApplies)
{
    const struct
    {
        const char* name;
        FilterMap filter;
        std::vector<std::string> titles;
    } cases[] = {
        {"genre House",
         {{TrackColumnGenre, {ValueVariant(std::string("House"))}}},
         {"Blue Moon", "Blue Night", "night shift"}},
        {"no genre (the empty text)",
         {{TrackColumnGenre, {ValueVariant(std::string())}}},
         {"100 Pure", "100% Pure", "50\\50%", "a_b", "axb"}},
        {"two years",
         {{TrackColumnYear, {ValueVariant(2001), ValueVariant(2003)}}},
         {"100 Pure", "Amber Rain", "Blue Night"}},
        {"no year",
         {{TrackColumnYear, {ValueVariant(NullValue())}}},
         {"50\\50%", "a_b", "axb", "night shift"}},
        {"year and genre",
         {{TrackColumnYear, {ValueVariant(2001)}},
          {TrackColumnGenre, {ValueVariant(std::string("House"))}}},
         {"Blue Night"}},
        {"analysed tempo rounded",
         {{TrackColumnBpmAnalyzed, {ValueVariant(89.99)}}},
         {"night shift"}},
        {"an empty set filters nothing", {{TrackColumnGenre, {}}}, {}},
    };
    for (const auto& c : cases) {
        auto result = f.collection();
        result->setFilter(c.filter);
        ASSERT_EQ(f.search({}, {{TrackColumnTitle, OrderAscending}}, result), Success) << c.name;
        const std::vector<std::string> titles = f.titles(*result);
        if (c.titles.empty())
            EXPECT_EQ(titles.size(), 9u) << c.name;
        else
            EXPECT_EQ(sorted(titles), sorted(c.titles)) << c.name;
    }
}

TEST_F(TrackQueryBuilderTest, RestrictionToABaseCollection)
{
    auto connection = f.librarian().getMultipleDatabaseConnection();
    ASSERT_TRUE(connection);
    auto base = f.collection();
    ASSERT_EQ(f.search({"night"}, {}, base), Success);
    ASSERT_TRUE(base->isComplete());

    // Only tracks of the base come back, in the new order.
    auto result = f.collection();
    ASSERT_EQ(TrackQueryBuilder::findAllContainingTextWithOrderGetUniversalIds(
                  *connection, f.librarian(), {"blue"}, {}, {{TrackColumnTitle, OrderDescending}},
                  MainDatabase, *base, true, result, DatabaseInterruptor()),
              Success);
    EXPECT_EQ(f.titles(*result), (std::vector<std::string>{"Blue Night", "Blue Moon"}));

    // An empty base: nothing is queried, the result is completed empty.
    auto empty = f.collection();
    auto observer = std::make_shared<searchtest::RecordingObserver>();
    result = f.collection();
    result->addObserver(observer);
    ASSERT_EQ(TrackQueryBuilder::findAllContainingTextWithOrderGetUniversalIds(
                  *connection, f.librarian(), {"blue"}, {}, {}, MainDatabase, *empty, true, result,
                  DatabaseInterruptor()),
              Success);
    EXPECT_EQ(result->size(), 0u);
    EXPECT_EQ(observer->completed(), 1);

    // The re-sort form keeps a main-database collection's search out (flag 0x001: no
    // restriction) and orders every track.
    result = f.collection();
    ASSERT_EQ(TrackQueryBuilder::findAllContainingTextWithOrderGetUniversalIds(
                  *connection, f.librarian(), *base, {{TrackColumnTitle, OrderAscending}},
                  MainDatabase, result),
              Success);
    EXPECT_EQ(result->size(), 9u);
    EXPECT_EQ(result->getSorting(), (TrackOrdering{{TrackColumnTitle, OrderAscending}}));
}

TEST_F(TrackQueryBuilderTest, APlaylistAnswersThroughItsListQueryACrateThroughTheTrackQuery)
{
    auto connection = f.librarian().getMultipleDatabaseConnection();
    ASSERT_TRUE(connection);
    // Playlist entries: night shift, Amber Rain, Blue Night.
    auto playlist = f.makeList(usb1, Playlist, "Set", {tracks1[2], tracks1[1], tracks1[0]});
    ASSERT_TRUE(playlist);
    auto base = f.collection(0);
    base->setSourceList(playlist);
    EXPECT_EQ(base->getSourceFlags(), 0x10);
    base->addTracks(
        {tracks1[2]->getUniversalId(), tracks1[1]->getUniversalId(), tracks1[0]->getUniversalId()});

    auto result = f.collection(0);
    ASSERT_EQ(TrackQueryBuilder::findAllContainingTextWithOrderGetUniversalIds(
                  *connection, f.librarian(), {"night"}, {}, {}, MainDatabase, *base, true, result,
                  DatabaseInterruptor()),
              Success);
    EXPECT_EQ(f.titles(*result), (std::vector<std::string>{"night shift", "Blue Night"}));
    const auto entries = result->getListEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].position, 1);
    EXPECT_EQ(entries[1].position, 3);
    EXPECT_EQ(result->getSourceList(), playlist);

    // Sorted by title instead of position.
    result = f.collection(0);
    ASSERT_EQ(TrackQueryBuilder::findAllContainingTextWithOrderGetUniversalIds(
                  *connection, f.librarian(), {}, {}, {{TrackColumnTitle, OrderAscending}},
                  MainDatabase, *base, true, result, DatabaseInterruptor()),
              Success);
    EXPECT_EQ(f.titles(*result),
              (std::vector<std::string>{"Amber Rain", "Blue Night", "night shift"}));

    // A crate is answered by the track query, restricted to the crate's tracks.
    auto crate = f.makeList(usb1, Crate, "Box", {});
    ASSERT_TRUE(crate);
    auto crateBase = f.collection(0);
    crateBase->setSourceList(crate);
    crateBase->addTracks({tracks1[0]->getUniversalId(), tracks1[3]->getUniversalId()});
    ASSERT_EQ(crateBase->updateTotals(true, DatabaseInterruptor()), Success);
    result = f.collection(0);
    ASSERT_EQ(TrackQueryBuilder::findAllContainingTextWithOrderGetUniversalIds(
                  *connection, f.librarian(), {}, {}, {{TrackColumnTitle, OrderAscending}},
                  MainDatabase, *crateBase, true, result, DatabaseInterruptor()),
              Success);
    EXPECT_EQ(f.titles(*result), (std::vector<std::string>{"100% Pure", "Blue Night"}));
    EXPECT_EQ(searchtest::SearchFixture::integrity(usb1), "ok");
}

TEST_F(TrackQueryBuilderTest, ExternalEntriesShowInImportedSourcesOnly)
{
    auto connection = f.librarian().getMultipleDatabaseConnection();
    ASSERT_TRUE(connection);
    for (int flags : {0x001, 0x080}) {
        auto base = f.collection(flags);
        auto result = f.collection(flags);
        ASSERT_EQ(TrackQueryBuilder::findAllContainingTextWithOrderGetUniversalIds(
                      *connection, f.librarian(), {"deep"}, {}, {}, MainDatabase, *base, false,
                      result, DatabaseInterruptor()),
                  Success);
        EXPECT_EQ(result->size(), flags == 0x080 ? 1u : 0u) << flags;
    }
}

TEST_F(TrackQueryBuilderTest, ResultCodes)
{
    auto connection = f.librarian().getMultipleDatabaseConnection();
    ASSERT_TRUE(connection);
    auto base = f.collection();
    EXPECT_EQ(TrackQueryBuilder::findAllContainingTextWithOrderGetUniversalIds(
                  *connection, f.librarian(), {"blue"}, {}, {}, MainDatabase, *base, false, nullptr,
                  DatabaseInterruptor()),
              TrackQueryBuilder::kNoResultCollection);

    // Every column excluded: no word can be compared anywhere.
    Track prototype;
    std::vector<ValueBase*> all;
    for (std::size_t i = 0; i < prototype.valueCount(); ++i)
        all.push_back(prototype.valueAt(i));
    auto result = f.collection();
    EXPECT_EQ(f.search({"blue"}, {}, result, all), TrackQueryBuilder::kNoSearchCondition);
    EXPECT_EQ(result->size(), 0u);

    // Ordering by the list position without a list drops that entry and sorts by the rest.
    result = f.collection();
    ASSERT_EQ(f.search({"pure"},
                       {{TrackColumnPlayOrder, OrderAscending}, {TrackColumnBpm, OrderDescending}},
                       result),
              Success);
    EXPECT_EQ(f.titles(*result), (std::vector<std::string>{"100 Pure", "100% Pure"}));
    EXPECT_EQ(result->getSorting().size(), 2u);
}

TEST_F(TrackQueryBuilderTest, OneSelectPerTakingPartDatabaseWithItsAlias)
{
    auto connection = f.librarian().getMultipleDatabaseConnection();
    ASSERT_TRUE(connection);
    ASSERT_EQ(connection->getDatabaseCount(), 2);
    const std::string alias = connection->getDatabaseAlias(1);
    ASSERT_FALSE(alias.empty());
    auto base = f.collection();
    Track prototype;
    TrackQueryBuilder::Query query;
    // Only the second drive takes part; one word, the title and artist searched with the file
    // name (every other column excluded).
    std::vector<ValueBase*> excluded;
    for (std::size_t i = 0; i < prototype.valueCount(); ++i) {
        ValueBase* column = prototype.valueAt(i);
        if (column != &prototype.title && column != &prototype.artist &&
            column != &prototype.filename)
            excluded.push_back(column);
    }
    ASSERT_EQ(TrackQueryBuilder::buildQuery(
                  *connection, f.librarian(), {"owl"}, excluded,
                  {{TrackColumnArtist, OrderAscending}, {TrackColumnBpm, OrderDescending}},
                  {connection->getConnection(1)}, *base, false, *base, query,
                  TrackQueryBuilder::Form::Plain),
              Success);
    const std::string expected =
        "SELECT t.id AS j0, 1 AS SourceDatabase, UPPER(j1.text) AS v1, t.bpm AS s1 FROM " + alias +
        ".Track as t  LEFT JOIN " + alias +
        ".MetaData AS j1 ON j1.id = t.id AND j1.type = 2 WHERE (( EXISTS (SELECT m.id FROM " +
        alias + ".MetaData m WHERE " + alias +
        ".t.id = m.id AND ((m.type IN (1, 2) AND m.text LIKE ? ))) OR " + alias +
        ".t.filename LIKE ? )) AND t.isExternalTrack = 0  ORDER BY v1 ASC, s1 DESC";
    EXPECT_EQ(query.sql, expected);
    EXPECT_EQ(query.parameters,
              (std::vector<ValueVariant>{std::string("%owl%"), std::string("%owl%")}));
}

TEST_F(TrackQueryBuilderTest, RowsReachTheResultAfterFiftyThenEveryFiveHundred)
{
    auto big = f.mainDatabase("BIG");
    ASSERT_TRUE(f.insert(big, tabletest::seedTracks(600, 5)));
    EXPECT_EQ(searchtest::SearchFixture::integrity(big), "ok");

    // The query runs on a worker thread; the observer sees the batches as they come.
    auto result = f.collection();
    auto observer = std::make_shared<searchtest::RecordingObserver>();
    result->addObserver(observer);
    int rc = -1;
    std::thread worker([&] { rc = f.search({}, {{TrackColumnTitle, OrderAscending}}, result); });
    worker.join();
    ASSERT_EQ(rc, Success);
    const auto inserts = observer->inserts();
    ASSERT_EQ(inserts.size(), 3u);
    EXPECT_EQ(inserts[0].index, 0u);
    EXPECT_EQ(inserts[0].count, 50u);
    EXPECT_EQ(inserts[1].index, 50u);
    EXPECT_EQ(inserts[1].count, 500u);
    EXPECT_EQ(inserts[2].index, 550u);
    EXPECT_EQ(inserts[2].count, 609u - 550u);
    EXPECT_EQ(observer->completed(), 1);
    EXPECT_EQ(result->size(), 609u);
}

TEST_F(TrackQueryBuilderTest, DriveNamesAreLiteralsWhateverTheyHold)
{
    // A drive whose folder name holds a quote, and the unit's main drive.
    auto quoted = f.mainDatabase("Bob's \"USB\"");
    ASSERT_TRUE(quoted);
    ASSERT_EQ(f.insertSpecs(quoted, {{"Quoted"}}).size(), 1u);
    f.librarian().getDeviceOfDatabase(*usb2)->setMainDrive(true);

    auto result = f.collection();
    ASSERT_EQ(f.search({},
                       {{TrackColumnDrive, OrderDescending}, {TrackColumnTitle, OrderAscending}},
                       result),
              Success);
    // "Main drive" sorts after the root paths (which begin with "/").
    const std::vector<std::string> titles = f.titles(*result);
    ASSERT_EQ(titles.size(), 10u);
    EXPECT_EQ(titles.front(), "Blue Moon");
    auto connection = f.librarian().getMultipleDatabaseConnection();
    auto base = f.collection();
    TrackQueryBuilder::Query query;
    ASSERT_EQ(TrackQueryBuilder::buildQuery(
                  *connection, f.librarian(), {}, {}, {{TrackColumnDrive, OrderAscending}},
                  connection->getConnectionsOfType(MainDatabase), *base, false, *base, query),
              Success);
    EXPECT_NE(query.sql.find(", 'Main drive' AS drive"), std::string::npos);
    EXPECT_NE(query.sql.find("/Bob''s \"USB\"' AS drive"), std::string::npos);
}

TEST_F(TrackQueryBuilderTest, TheIndexedStatementGivesThePlainStatementsRowsInTheirOrder)
{
    // Seeded tracks on both drives with many equal artists and tempi; every fifth track of the
    // first drive and every third of the second lose their artist, some their album, and one
    // track of each drive is external.
    ASSERT_TRUE(f.insert(usb1, tabletest::seedTracks(400, 11)));
    ASSERT_TRUE(f.insert(usb2, tabletest::seedTracks(150, 12, 1000)));
    for (const auto& [database, every] : {std::make_pair(usb1, 5), std::make_pair(usb2, 3)}) {
        auto lease = database->getMetaDataConnection();
        ASSERT_EQ(lease->execute("DELETE FROM MetaData WHERE type = 2 AND id % ? = 0", {every}),
                  Success);
        ASSERT_EQ(lease->execute("UPDATE Track SET isExternalTrack = 1 WHERE id = 20", {}),
                  Success);
        // The own sort indexes are there on a writable main database.
        EXPECT_EQ(libtest::column(*lease, "SELECT COUNT(*) FROM sqlite_master WHERE type = "
                                          "'index' AND name IN ('qb_index_MetaData_sort', "
                                          "'qb_index_Track_bpm')"),
                  std::vector<std::string>{"2"});
    }
    auto connection = f.librarian().getMultipleDatabaseConnection();
    ASSERT_TRUE(connection);
    auto base = f.collection();

    using Rows = std::vector<std::pair<long long, long long>>;
    auto run = [&](const TrackQueryBuilder::Query& query) {
        Rows rows;
        std::shared_ptr<StatementInterface> statement;
        EXPECT_EQ(connection->createStatement(query.sql, statement), Success) << query.sql;
        if (!statement)
            return rows;
        std::unique_lock<StatementInterface> lock(*statement);
        EXPECT_EQ(statement->bindValues(query.parameters), Success);
        while (statement->executeForNextResult() == Success) {
            long long id = 0, database = 0;
            statement->getColumnInt64(0, id);
            statement->getColumnInt64(1, database);
            rows.emplace_back(id, database);
        }
        return rows;
    };
    auto build = [&](const std::vector<std::string>& words, const TrackOrdering& sorting,
                     TrackQueryBuilder::Form form) {
        TrackQueryBuilder::Query query;
        EXPECT_EQ(TrackQueryBuilder::buildQuery(*connection, f.librarian(), words, {}, sorting,
                                                connection->getConnectionsOfType(MainDatabase),
                                                *base, false, *base, query, form),
                  Success);
        return query;
    };

    const TrackOrdering sortings[] = {
        {{TrackColumnArtist, OrderAscending}, {TrackColumnBpm, OrderDescending}},
        {{TrackColumnArtist, OrderDescending}},
        {{TrackColumnTitle, OrderAscending}},
        {{TrackColumnAlbum, OrderAscending}, {TrackColumnArtist, OrderAscending}},
        {{TrackColumnGenre, OrderDescending}, {TrackColumnDateAdded, OrderAscending}},
        {{TrackColumnBpm, OrderDescending}},
        {{TrackColumnBpmAnalyzed, OrderAscending}, {TrackColumnTitle, OrderDescending}},
        {{TrackColumnKey, OrderAscending}},
        {{TrackColumnDrive, OrderDescending}, {TrackColumnArtist, OrderAscending}},
        {},
    };
    const std::vector<std::string> wordLists[] = {{}, {"night"}, {"blue", "house"}, {"zzz"}};
    for (std::size_t s = 0; s < std::size(sortings); ++s) {
        for (const auto& words : wordLists) {
            SCOPED_TRACE("sorting " + std::to_string(s) + ", " + std::to_string(words.size()) +
                         " words");
            const Rows plain = run(build(words, sortings[s], TrackQueryBuilder::Form::Plain));
            const Rows fast = run(build(words, sortings[s], TrackQueryBuilder::Form::Fast));
            if (words.empty()) {
                EXPECT_EQ(plain.size(), 9u + 400u + 150u - 2u);
            }
            EXPECT_EQ(fast, plain);
        }
    }

    auto planOf = [&](const TrackQueryBuilder::Query& query) {
        std::string plan;
        std::shared_ptr<StatementInterface> statement;
        EXPECT_EQ(connection->createStatement("EXPLAIN QUERY PLAN " + query.sql, statement),
                  Success);
        if (!statement)
            return plan;
        std::unique_lock<StatementInterface> lock(*statement);
        EXPECT_EQ(statement->bindValues(query.parameters), Success);
        while (statement->executeForNextResult() == Success) {
            std::string detail;
            statement->getColumnString(3, detail);
            plan += detail + "\n";
        }
        return plan;
    };
    // A sort by artist reads the artist order from the own index; a sort by tempo walks the
    // tempo index, so that its first rows come before every track is sorted.
    const std::string artistPlan =
        planOf(build({"night"}, sortings[0], TrackQueryBuilder::Form::Fast));
    EXPECT_NE(artistPlan.find("qb_index_MetaData_sort"), std::string::npos) << artistPlan;
    const std::string tempoPlan =
        planOf(build({"night"}, sortings[5], TrackQueryBuilder::Form::Fast));
    EXPECT_NE(tempoPlan.find("qb_index_Track_bpm"), std::string::npos) << tempoPlan;
    EXPECT_EQ(tempoPlan.find("USE TEMP B-TREE FOR ORDER BY"), std::string::npos) << tempoPlan;
    connection.reset();
    EXPECT_EQ(searchtest::SearchFixture::integrity(usb1), "ok");
    EXPECT_EQ(searchtest::SearchFixture::integrity(usb2), "ok");
}
