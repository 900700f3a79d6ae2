// Column values against real SQLite files: tables made from the columns' descriptions, values
// written through their bind variants and read back through readColumnInto, foreign keys that
// SQLite enforces, category-referenced values in their side tables, and the result gatherer.
#include "LibraryFixture.h"

#include "librarian/EErrorCode.h"
#include "librarian/ResultGatherer.h"
#include "librarian/SearchableValue.h"
#include "librarian/StatementInterface.h"
#include "librarian/Value.h"
#include "librarian/ValueDateReferenceWithCategory.h"
#include "librarian/ValueForeignKeyTuple.h"
#include "librarian/ValueNullable.h"
#include "librarian/ValuePrimaryKey.h"
#include "librarian/ValueReferenceWithCategory.h"
#include "librarian/ValueTimeReferenceWithCategory.h"
#include "librarian/ValueVariantAccess.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>

using namespace librarian;

namespace {

enum class TextCategory : int { Title = 1, Artist = 2, Flag = 20 };
enum class NumberCategory : int { Rating = 3, Added = 7, Played = 8 };

const std::string kMetaData = "MetaData";
const std::string kMetaDataInteger = "MetaDataInteger";
const std::string kId = "id";
const std::string kType = "type";
const std::string kText = "text";
const std::string kValue = "value";

// One row of a test table with a column of every value kind.
struct Row
{
    ValuePrimaryKey<long long> id{"Song", "id", false, true, false};
    Value<std::string> path{"Song", "path", true};
    SearchableValue<ValueNullable<std::string>> comment{"Song", "comment"};
    ValueNullable<int> year{"Song", "year"};
    ValueNullable<double> bpm{"Song", "bpm"};
    Value<float> gain{"Song", "gain"};
    Value<bool> played{"Song", "played"};
    ValueNullable<Blob> artwork{"Song", "artwork"};
    Value<int> plain{"Song", "plain"};
    // Kept in the side tables.
    SearchableValue<ValueReferenceWithCategory<long long, TextCategory, std::string>> title{
        "Song", "title", &id, &kMetaData, &kId, &kType, &kText, TextCategory::Title};
    ValueReferenceWithCategoryBase<long long, TextCategory, std::string> artist{
        "Song", "artist", &id, &kMetaData, &kId, &kType, &kText, TextCategory::Artist};
    ValueReferenceWithCategory<long long, TextCategory, bool> flag{
        "Song", "flag", &id, &kMetaData, &kId, &kType, &kText, TextCategory::Flag};
    ValueReferenceWithCategory<long long, NumberCategory, int> rating{
        "Song", "rating", &id, &kMetaDataInteger, &kId, &kType, &kValue, NumberCategory::Rating};
    ValueDateReferenceWithCategory<NumberCategory> added{
        "Song", "added", &id, &kMetaDataInteger, &kId, &kType, &kValue, NumberCategory::Added};
    ValueTimeReferenceWithCategory<NumberCategory> played_at{
        "Song", "playedAt", &id, &kMetaDataInteger, &kId, &kType, &kValue, NumberCategory::Played};

    std::vector<ValueBase*> columns()
    {
        return {&id,    &path,  &comment, &year, &bpm,    &gain,  &played,   &artwork,
                &plain, &title, &artist,  &flag, &rating, &added, &played_at};
    }
    std::vector<ValueBase*> ownColumns()
    {
        std::vector<ValueBase*> own;
        for (ValueBase* column : columns()) {
            if (!column->isReference())
                own.push_back(column);
        }
        return own;
    }
};

class ColumnStorageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        database = fixture.makeDatabase("drive/Korvel Library");
        connection = database->getMetaDataConnection();
        ASSERT_TRUE(connection);
        Row row;
        ASSERT_EQ(connection->createTable("Song", descriptions(row.columns())), Success);
        ASSERT_EQ(connection->execute("CREATE TABLE MetaData (id INTEGER, type INTEGER, text TEXT, "
                                      "PRIMARY KEY (id, type))",
                                      {}),
                  Success);
        ASSERT_EQ(connection->execute(
                      "CREATE TABLE MetaDataInteger (id INTEGER, type INTEGER, value INTEGER, "
                      "PRIMARY KEY (id, type))",
                      {}),
                  Success);
    }

    void TearDown() override
    {
        connection.reset();
        database.reset();
        EXPECT_EQ(libtest::shellIntegrity(fixture.path("drive/Korvel Library/m.db")), "ok");
    }

    std::vector<ColumnDescription> descriptions(const std::vector<ValueBase*>& columns)
    {
        std::vector<ColumnDescription> out;
        for (ValueBase* column : columns)
            out.push_back(column->columnDescription(*connection));
        return out;
    }

    // INSERT of the row's own columns with their bind variants, then its side-table values.
    int insert(Row& row)
    {
        std::string names;
        std::string marks;
        std::vector<ValueVariant> binds;
        for (ValueBase* column : row.ownColumns()) {
            names += (names.empty() ? "" : ", ") + column->columnName();
            marks += marks.empty() ? "?" : ", ?";
            binds.push_back(column->getVariant());
        }
        int rc =
            connection->execute("INSERT INTO Song (" + names + ") VALUES (" + marks + ")", binds);
        if (rc != Success)
            return rc;
        for (ValueBase* column : row.columns()) {
            if (column->isReference() && (rc = column->save(*connection)) != Success)
                return rc;
        }
        clearModifiedFlags(row.columns());
        return Success;
    }

    // Reads the row with that id into `row` through readColumnInto and load.
    int select(long long id, Row& row)
    {
        const std::vector<ValueBase*> own = row.ownColumns();
        std::string names;
        for (ValueBase* column : own)
            names += (names.empty() ? "" : ", ") + column->columnName();
        std::shared_ptr<StatementInterface> statement;
        int rc =
            connection->createStatement("SELECT " + names + " FROM Song WHERE id = ?", statement);
        if (rc != Success)
            return rc;
        {
            std::unique_lock<StatementInterface> lock(*statement);
            statement->bindValue(ValueVariant(std::in_place_type<long long>, id), 1);
            if ((rc = statement->executeForNextResult()) != Success)
                return rc;
            for (std::size_t i = 0; i < own.size(); ++i) {
                rc = readColumnInto(*statement, own[i]->typeCode(), static_cast<int>(i), *own[i]);
                // A nullable column takes NULL; a plain one reports it and keeps its value.
                if (rc != Success && rc != ValueIsNull)
                    return rc;
            }
        }
        for (ValueBase* column : row.columns()) {
            if (column->isReference() && (rc = column->load(*connection)) != Success)
                return rc;
        }
        return Success;
    }

    libtest::LibraryFixture fixture;
    std::shared_ptr<Database> database;
    std::shared_ptr<DatabaseConnectionInterface> connection;
};

} // namespace

TEST_F(ColumnStorageTest, TableMadeFromTheColumnsSkipsSideTableValues)
{
    const std::vector<std::string> columns =
        libtest::column(*connection, "SELECT name FROM pragma_table_info('Song')");
    EXPECT_EQ(columns, (std::vector<std::string>{"id", "path", "comment", "year", "bpm", "gain",
                                                 "played", "artwork", "plain"}));
    EXPECT_EQ(libtest::column(*connection, "SELECT type FROM pragma_table_info('Song')"),
              (std::vector<std::string>{"INTEGER", "TEXT", "TEXT", "INTEGER", "REAL", "REAL",
                                        "NUMERIC", "BLOB", "INTEGER"}));
    EXPECT_EQ(
        libtest::column(*connection,
                        "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Song' "
                        "AND name LIKE 'index_%'"),
        (std::vector<std::string>{"index_Song_path"}));
}

TEST_F(ColumnStorageTest, ValuesComeBackAsTheyWereWritten)
{
    Row written;
    written.id = 11;
    written.path = "Music/Artist/Song.mp3";
    written.comment = "Late night";
    written.year = 1999;
    written.bpm = 124.5;
    written.gain = -3.25f;
    written.played = true;
    written.artwork = Blob{0, 1, 2, 255};
    written.plain = -7;
    written.title = "Song";
    written.artist = "Artist";
    written.flag = true;
    written.rating = 4;
    written.added = 1700000000LL;
    written.played_at = 1700003600LL;
    ASSERT_EQ(insert(written), Success);
    EXPECT_FALSE(hasChangedValues(written.columns()));

    Row read;
    ASSERT_EQ(select(11, read), Success);
    EXPECT_FALSE(hasChangedValues(read.columns())) << "values read from the database are unchanged";
    EXPECT_EQ(read.id.getValue(), 11);
    EXPECT_FALSE(read.id.isNull());
    EXPECT_FALSE(read.id.isGenerated());
    for (std::size_t i = 0; i < read.columns().size(); ++i) {
        ValueBase* expected = written.columns()[i];
        ValueBase* actual = read.columns()[i];
        if (actual->isDate() || actual->isTime())
            continue; // their text form comes from the database (below)
        EXPECT_EQ(actual->getVariant(), expected->getVariant()) << actual->columnName();
        EXPECT_EQ(actual->toString(), expected->toString()) << actual->columnName();
    }
    EXPECT_EQ(read.added.getValue(), 1700000000LL);
    EXPECT_EQ(read.played_at.getValue(), 1700003600LL);
    const QDateTime added = QDateTime::fromSecsSinceEpoch(1700000000, Qt::LocalTime);
    const QDateTime played = QDateTime::fromSecsSinceEpoch(1700003600, Qt::LocalTime);
    EXPECT_EQ(read.added.toString(), added.toString(QStringLiteral("dd/MM/yyyy")).toStdString());
    EXPECT_EQ(read.played_at.toString(),
              played.toString(QStringLiteral("dd/MM/yyyy HH:mm")).toStdString());
}

TEST_F(ColumnStorageTest, NullsAndMissingSideRows)
{
    Row written;
    written.id = 3;
    written.path = "a.mp3";
    written.comment = std::string(); // empty text is NULL for the nullable text
    ASSERT_EQ(insert(written), Success);
    EXPECT_EQ(libtest::column(*connection, "SELECT comment FROM Song"),
              (std::vector<std::string>{"NULL"}));
    EXPECT_EQ(libtest::column(*connection, "SELECT year FROM Song"),
              (std::vector<std::string>{"NULL"}));
    // NULL side values are written as rows holding NULL, not left out.
    EXPECT_EQ(
        libtest::column(*connection, "SELECT COUNT(*) FROM MetaData WHERE id = 3 AND text IS NULL"),
        (std::vector<std::string>{"3"}));

    Row read;
    read.year = 5;
    read.bpm = 1.0;
    read.title = "stale";
    read.rating = 9;
    ASSERT_EQ(select(3, read), Success);
    EXPECT_TRUE(read.comment.isNull());
    EXPECT_TRUE(read.year.isNull());
    EXPECT_EQ(read.year.getValue(), 0);
    EXPECT_TRUE(read.bpm.isNull());
    EXPECT_TRUE(read.artwork.isNull());
    EXPECT_TRUE(read.title.isNull());
    EXPECT_EQ(read.title.getValue(), "stale") << "a NULL read keeps the value held";
    EXPECT_TRUE(read.rating.isNull());
    EXPECT_EQ(read.rating.toString(), "9");

    // Rows missing from the side tables: the zero value, NULL only for the nullable text.
    ASSERT_EQ(connection->execute("DELETE FROM MetaData", {}), Success);
    ASSERT_EQ(connection->execute("DELETE FROM MetaDataInteger", {}), Success);
    Row missing;
    missing.artist = "stale";
    missing.flag = true;
    missing.added.setTextFromVariant(std::string("stale"));
    ASSERT_EQ(select(3, missing), Success);
    EXPECT_TRUE(missing.title.isNull());
    EXPECT_EQ(missing.title.getVariant(), ValueVariant(NullValue()));
    EXPECT_FALSE(missing.artist.isNull()) << "the base class keeps an empty text as a value";
    EXPECT_EQ(missing.artist.getVariant(), ValueVariant(std::string()));
    EXPECT_FALSE(missing.flag.isNull());
    EXPECT_EQ(missing.flag.getValue(), false);
    EXPECT_FALSE(missing.added.isNull());
    EXPECT_EQ(missing.added.getValue(), 0);
    EXPECT_EQ(missing.added.toString(), "");
}

TEST_F(ColumnStorageTest, SideTableStatementsArePreparedOncePerConnectionAndReplaceRows)
{
    Row row;
    row.id = 1;
    row.path = "x";
    ASSERT_EQ(insert(row), Success);
    const std::string loadKey = "ValueReferenceWithCategoryBase text MetaData id type";
    const std::string saveKey = "ValueReferenceWithCategoryBase MetaData id type text";
    const auto load = connection->getCachedStatement(loadKey, 34);
    const auto save = connection->getCachedStatement(saveKey, 37);
    ASSERT_TRUE(save);
    EXPECT_FALSE(load) << "nothing loaded yet";
    EXPECT_EQ(save->getSql(), "INSERT OR REPLACE INTO MetaData ( id, type, text) VALUES (?, ?, ?)");

    row.title = "One";
    ASSERT_EQ(row.title.save(*connection), Success);
    row.title = "Two";
    ASSERT_EQ(row.title.save(*connection), Success);
    EXPECT_EQ(connection->getCachedStatement(saveKey, 37), save) << "the INSERT is reused";
    EXPECT_EQ(libtest::column(*connection, "SELECT text FROM MetaData WHERE id = 1 AND type = 1"),
              (std::vector<std::string>{"Two"}));

    ASSERT_EQ(row.title.load(*connection), Success);
    const auto firstLoad = connection->getCachedStatement(loadKey, 34);
    ASSERT_TRUE(firstLoad);
    EXPECT_EQ(firstLoad->getSql(), "SELECT text FROM MetaData WHERE id = ? AND type = ?");
    ASSERT_EQ(row.artist.load(*connection), Success); // another category of the same table
    EXPECT_EQ(connection->getCachedStatement(loadKey, 34), firstLoad);
    ASSERT_EQ(row.added.load(*connection), Success);
    EXPECT_TRUE(connection->getCachedStatement(
        "ValueDateReferenceWithCategory value MetaDataInteger id type", 35))
        << "dates have their own statement";
}

TEST_F(ColumnStorageTest, CategoryValuesOfTwoRowsDoNotMix)
{
    Row first;
    first.id = 1;
    first.path = "1";
    first.title = "First";
    first.rating = 1;
    Row second;
    second.id = 2;
    second.path = "2";
    second.title = "Second";
    second.rating = 2;
    ASSERT_EQ(insert(first), Success);
    ASSERT_EQ(insert(second), Success);
    Row read;
    ASSERT_EQ(select(2, read), Success);
    EXPECT_EQ(read.title.getValue(), "Second");
    EXPECT_EQ(read.rating.getValue(), 2);
    ASSERT_EQ(select(1, read), Success);
    EXPECT_EQ(read.title.getValue(), "First");
    EXPECT_EQ(read.rating.getValue(), 1);
}

TEST_F(ColumnStorageTest, CompositeForeignKeyIsEnforcedAndCascades)
{
    struct ListRow
    {
    };
    ValuePrimaryKey<long long> listId("List", "id", false, true, false);
    Value<int> listType("List", "type");
    // The list key is (id, type); SQLite wants a unique index over the referenced columns.
    ASSERT_EQ(connection->createTable("List", {listId.columnDescription(*connection),
                                               listType.columnDescription(*connection)}),
              Success);
    ASSERT_EQ(connection->execute("CREATE UNIQUE INDEX List_key ON List (id, type)", {}), Success);

    ValueForeignKeyTuple<long long, ListRow> linkId("Link", "listId", "List", "id",
                                                    ForeignKeyCascade, ForeignKeyNoAction,
                                                    {{"listType", "type"}});
    ValueForeignKeyTuple<int, ListRow> linkType("Link", "listType", "List", "type",
                                                ForeignKeyCascade, ForeignKeyNoAction,
                                                {{"listId", "id"}});
    Value<long long> track("Link", "trackId");
    ASSERT_EQ(connection->createTable("Link", {linkId.columnDescription(*connection),
                                               linkType.columnDescription(*connection),
                                               track.columnDescription(*connection)}),
              Success);
    const std::vector<std::string> sql =
        libtest::column(*connection, "SELECT sql FROM sqlite_master WHERE name = 'Link'");
    ASSERT_EQ(sql.size(), 1u);
    EXPECT_NE(sql[0].find("FOREIGN KEY ( [listId], [listType] ) REFERENCES List ( [id], [type] )  "
                          "ON DELETE CASCADE"),
              std::string::npos)
        << sql[0];
    EXPECT_EQ(sql[0].find("[listType], [listId]"), std::string::npos)
        << "one clause per composite key";

    ASSERT_EQ(connection->execute("INSERT INTO List (id, type) VALUES (5, 1)", {}), Success);
    EXPECT_EQ(
        connection->execute("INSERT INTO Link (listId, listType, trackId) VALUES (5, 2, 1)", {}),
        ConstraintViolated);
    ASSERT_EQ(
        connection->execute("INSERT INTO Link (listId, listType, trackId) VALUES (5, 1, 1)", {}),
        Success);
    ASSERT_EQ(connection->execute("DELETE FROM List WHERE id = 5", {}), Success);
    EXPECT_EQ(libtest::column(*connection, "SELECT COUNT(*) FROM Link"),
              (std::vector<std::string>{"0"}));
}

TEST_F(ColumnStorageTest, TypedReadsFollowTheColumnKind)
{
    ASSERT_EQ(connection->execute(
                  "INSERT INTO Song (id, path, plain, gain) VALUES (1, '12', NULL, 2.5)", {}),
              Success);
    std::shared_ptr<StatementInterface> statement;
    ASSERT_EQ(connection->createStatement("SELECT path, plain, gain FROM Song", statement),
              Success);
    std::unique_lock<StatementInterface> lock(*statement);
    ASSERT_EQ(statement->executeForNextResult(), Success);
    Value<int> digits("Song", "path");
    EXPECT_EQ(readColumnInto(*statement, KindInt, 0, digits), Success)
        << "a text of digits read as a number";
    EXPECT_EQ(digits.getValue(), 12);
    Value<int> plain("Song", "plain");
    plain.setFromVariant(4);
    EXPECT_EQ(readColumnInto(*statement, plain.typeCode(), 1, plain), ValueIsNull);
    EXPECT_EQ(plain.getValue(), 4);
    Value<float> gain("Song", "gain");
    EXPECT_EQ(readColumnInto(*statement, gain.typeCode(), 2, gain), Success);
    EXPECT_EQ(gain.getValue(), 2.5f);
    EXPECT_EQ(statement->executeForNextResult(), NoMoreRows);
    EXPECT_EQ(readColumnInto(*statement, gain.typeCode(), 2, gain), NoMoreRows) << "no current row";
}

TEST_F(ColumnStorageTest, GathererHandsRowsToReceiversInBatches)
{
    for (int i = 1; i <= 120; ++i) {
        const ValueVariant path = std::string("p") + std::to_string(i);
        const ValueVariant year = i % 10 == 0 ? ValueVariant(NullValue()) : ValueVariant(1900 + i);
        ASSERT_EQ(connection->execute("INSERT INTO Song (id, path, year) VALUES (?, ?, ?)",
                                      {ValueVariant(std::in_place_type<long long>, i), path, year}),
                  Success);
    }
    std::shared_ptr<StatementInterface> statement;
    ASSERT_EQ(connection->createStatement(
                  "SELECT id, year, year FROM Song WHERE id <= ? ORDER BY id", statement),
              Success);
    std::vector<long long> ids;
    int nonNullYears = 0;
    int nullYears = 0;
    std::vector<std::pair<bool, std::size_t>> batches;
    ResultGatherer gatherer(statement);
    gatherer.addReceiver(
        ResultGatherer::plainReceiver<long long>([&](const long long& id) { ids.push_back(id); }));
    gatherer.addReceiver(ResultGatherer::plainReceiver<int>([&](const int&) { ++nonNullYears; }));
    gatherer.addReceiver(ResultGatherer::nullableReceiver<int>([&](const int& year, bool null) {
        if (null) {
            EXPECT_EQ(year, 0);
            ++nullYears;
        }
    }));
    gatherer.setBatchCallback([&](bool first) { batches.emplace_back(first, ids.size()); });
    gatherer.setBatchSizes(50, 30);
    ASSERT_EQ(gatherer.run({ValueVariant(std::in_place_type<long long>, 115LL)}), Success);
    EXPECT_EQ(ids.size(), 115u);
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(ids.back(), 115);
    EXPECT_EQ(nullYears, 11);
    EXPECT_EQ(nonNullYears, 104) << "a receiver without NULL flag skips NULL columns";
    const std::vector<std::pair<bool, std::size_t>> expected = {
        {true, 50}, {false, 80}, {false, 110}, {false, 115}};
    EXPECT_EQ(batches, expected) << "first batch, later batches and the rest at the end";

    // Without batching the callable runs once, at the end.
    batches.clear();
    ids.clear();
    gatherer.setBatching(false);
    ASSERT_EQ(gatherer.run({ValueVariant(std::in_place_type<long long>, 120LL)}), Success);
    EXPECT_EQ(batches, (std::vector<std::pair<bool, std::size_t>>{{true, 120}}));

    std::shared_ptr<StatementInterface> narrow;
    ASSERT_EQ(connection->createStatement("SELECT id FROM Song", narrow), Success);
    ResultGatherer tooMany(narrow);
    tooMany.addReceiver(ResultGatherer::plainReceiver<std::string>([](const std::string&) {}));
    tooMany.addReceiver(
        ResultGatherer::nullableReceiver<Blob>([](const Blob&, bool null) { EXPECT_TRUE(null); }));
    EXPECT_EQ(tooMany.run(), Success) << "a column past the end reads as NULL";
}
