// The statement and connection operations that the table layer relies on (running once,
// binding lists, typed reads, the connection's small queries and marks, the attached-database
// registry, the same-database predicate) and the small shared operations of the library (network
// paths, source flags, sort keys, filter maps, schema version order).
#include "DriveFixture.h"

#include "librarian/DatabaseConnectionComparator.h"
#include "librarian/DatabaseConnectionSqlite.h"
#include "librarian/DatabaseVersion.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/LibrarianOperations.h"
#include "librarian/MultipleDatabaseConnectionSqlite.h"
#include "librarian/StatementInterface.h"
#include "librarian/ValueToStringHelperInterface.h"

#include <gtest/gtest.h>

using namespace librarian;

namespace {

class ConnectionOperationsTest : public ::testing::Test
{
protected:
    ConnectionOperationsTest()
    {
        database = drives.mainDatabase("USB1");
        connection = std::make_shared<DatabaseConnectionSqlite>(
            drives.fixture.log.callback(), MetaDataSchema, DriveFixtureMeta(), database, false);
    }
    std::string DriveFixtureMeta() const { return drivetest::DriveFixture::metaFile(database); }

    drivetest::DriveFixture drives;
    std::shared_ptr<Database> database;
    std::shared_ptr<DatabaseConnectionSqlite> connection;
};

} // namespace

TEST_F(ConnectionOperationsTest, StatementsRunOnceAndReadTypedColumns)
{
    std::shared_ptr<StatementInterface> statement;
    ASSERT_EQ(connection->createStatement("UPDATE Track SET bpm = 1 WHERE id = -5", statement),
              Success);
    {
        std::unique_lock<StatementInterface> lock(*statement);
        EXPECT_EQ(statement->bindValues({}), Success);
        EXPECT_EQ(statement->execute(), Success) << "no row changed is still success";
    }
    ASSERT_EQ(connection->createStatement("SELECT NULL, 42, 'text', 2.5", statement), Success);
    std::unique_lock<StatementInterface> lock(*statement);
    ASSERT_EQ(statement->executeForNextResult(), Success);
    long long big = 7;
    EXPECT_EQ(statement->getInt64(0, big), ValueIsNull);
    EXPECT_EQ(big, 7);
    double real = 3.0;
    EXPECT_EQ(statement->getDouble(0, real), ValueIsNull);
    EXPECT_EQ(real, 3.0) << "NULL leaves the output alone";
    std::string text = "kept";
    EXPECT_EQ(statement->getText(1, text), Success) << "an integer column read as text";
    EXPECT_EQ(text, "42");
    int number = 0;
    EXPECT_EQ(statement->getInt(1, number), Success);
    EXPECT_EQ(number, 42);
    float single = 0;
    EXPECT_EQ(statement->getFloat(3, single), Success);
    EXPECT_EQ(single, 2.5f);
    EXPECT_EQ(statement->executeForNextResult(), NoMoreRows);
    EXPECT_EQ(statement->getInt(1, number), NoMoreRows) << "no current row";
}

TEST_F(ConnectionOperationsTest, TheConnectionAnswersItsSmallQuestions)
{
    EXPECT_EQ(connection->databaseKind(), MetaDataSchema);
    EXPECT_FALSE(connection->isTemporary());
    EXPECT_EQ(DatabaseConnectionSqlite::dateFormat(), "%Y%m%d");
    EXPECT_EQ(DatabaseConnectionSqlite::dateTimeFormat(), "%Y%m%d%H%M%S");
    EXPECT_EQ(connection->timeExpressionSuffix(), connection->getDateStorageExpressionEnd());
    EXPECT_EQ(DatabaseConnectionSqlite::valueToStringHelper().getInt64Type(), "INTEGER");
    EXPECT_FALSE(connection->isInTransaction());
    ASSERT_EQ(connection->beginTransaction(), Success);
    EXPECT_TRUE(connection->isInTransaction());
    ASSERT_EQ(connection->rollbackTransaction(), Success);

    EXPECT_EQ(connection->executeSql("INSERT INTO AlbumArt (id, hash) VALUES (?, ?)",
                                     {ValueVariant(90LL), ValueVariant(std::string("h"))}),
              Success);
    EXPECT_EQ(connection->executeSql("SELECT id FROM AlbumArt", {}), Success)
        << "a row is success too";
    EXPECT_EQ(connection->compactIfMarked(), Success) << "nothing marked, nothing run";
    connection->markForCompaction();
    EXPECT_EQ(connection->compactIfMarked(), Success);
    EXPECT_EQ(connection->compactIfMarked(), Success) << "the mark was cleared";

    ASSERT_EQ(connection->releaseDatabaseConnection(), Success);
    EXPECT_TRUE(connection->isClosed());
    EXPECT_EQ(connection->executeSql("SELECT 1", {}), NotOpen);
    EXPECT_EQ(connection->compactIfMarked(), NotOpen);
    EXPECT_EQ(libtest::shellIntegrity(DriveFixtureMeta()), "ok");
}

TEST_F(ConnectionOperationsTest, AttachedDatabasesGetTheirAliasesInOrder)
{
    auto usb2 = drives.mainDatabase("USB2");
    MultipleDatabaseConnectionSqlite multiple(drives.fixture.log.callback(), "multi.",
                                              MetaDataSchema);
    ASSERT_EQ(multiple.attachDatabase(database), Success);
    ASSERT_EQ(multiple.attachDatabase(usb2), Success);
    EXPECT_EQ(multiple.getDatabaseCount(), 2);
    EXPECT_EQ(multiple.getDatabaseAlias(0), "");
    EXPECT_EQ(multiple.getDatabaseAlias(1), "db1");
    ASSERT_EQ(multiple.registerAttachedDatabase(usb2->getMetaDataConnection()), Success);
    EXPECT_EQ(multiple.getDatabaseAlias(2), "db2");
    EXPECT_EQ(multiple.getLikeEscapeCharacter(), "\\");

    DatabaseConnectionComparator sameAsUsb2(usb2->getMetaDataConnection());
    EXPECT_TRUE(sameAsUsb2(usb2->createLease(MetaDataSchema)));
    EXPECT_FALSE(sameAsUsb2(database->getMetaDataConnection()));
    EXPECT_FALSE(sameAsUsb2(nullptr));
    EXPECT_FALSE(DatabaseConnectionComparator(nullptr)(usb2->getMetaDataConnection()));
}

TEST(LibrarianOperationsTest, NetworkPathsAndSourceFlags)
{
    EXPECT_FALSE(startsWithNetScheme("net:/"));
    EXPECT_TRUE(startsWithNetScheme("net://"));
    EXPECT_TRUE(startsWithNetScheme("net://unit/share"));
    EXPECT_FALSE(startsWithNetScheme("NET://unit"));
    EXPECT_FALSE(startsWithNetScheme(""));
    const std::pair<int, int> flags[] = {{0x820, 64}, {0x030, 4}, {0x010, 1}, {0, 1},
                                         {0x180, 16}, {0x088, 8}, {0x008, 2}};
    for (const auto& f : flags)
        EXPECT_EQ(databaseTypeOfSourceFlags(f.first), f.second) << f.first;
}

TEST(LibrarianOperationsTest, FilterMapsCompareBySetContents)
{
    const ValueVariant a = std::string("a");
    const ValueVariant b = std::string("b");
    const struct
    {
        FilterMap left;
        FilterMap right;
        bool equal;
    } cases[] = {
        {{{3, {}}}, {}, true},
        {{{3, {a}}}, {}, false},
        {{}, {{3, {a}}}, false},
        {{{3, {a, b}}}, {{3, {b, a}}}, true},
        {{{3, {a}}}, {{3, {a, b}}}, false},
        {{{3, {a}}}, {{4, {a}}}, false},
        {{{3, {ValueVariant(1)}}}, {{3, {ValueVariant(1LL)}}}, false},
        {{{3, {ValueVariant(NullValue())}}}, {{3, {ValueVariant(NullValue())}}}, true},
        {{}, {}, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(columnSettingsEqual(cases[i].left, cases[i].right), cases[i].equal) << i;
        EXPECT_EQ(columnSettingsEqual(cases[i].right, cases[i].left), cases[i].equal) << i;
    }

    FilterMap filter;
    addFilterValue(filter, 12, b);
    addFilterValue(filter, 12, a);
    addFilterValue(filter, 12, b);
    ASSERT_EQ(filter[12].size(), 2u);
    EXPECT_EQ(*filter[12].begin(), a);
    const FilterMap before = filter;
    clearFilterColumn(filter, 12);
    EXPECT_TRUE(filter.count(12) && filter[12].empty());
    FilterMap empty;
    clearFilterColumn(empty, 5);
    EXPECT_EQ(empty.size(), 1u);
    EXPECT_TRUE(columnSettingsEqual(empty, FilterMap()));
    EXPECT_FALSE(columnSettingsEqual(before, filter));
}

TEST(LibrarianOperationsTest, SortKeysAndVersions)
{
    Track prototype;
    const auto values = columnValuesForSortKeys(prototype, {{0, 0}, {7, 1}, {30, 0}, {99, 1}});
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0].first, &prototype.title);
    EXPECT_EQ(values[1].first, &prototype.bpm);
    EXPECT_EQ(values[1].second, 1);
    EXPECT_EQ(values[2].first, &prototype.drive);
    EXPECT_EQ(values[3].first, &prototype.id);

    EXPECT_FALSE(DatabaseVersion(1, 15, 0) < DatabaseVersion(1, 15, 0));
    EXPECT_TRUE(DatabaseVersion(1, 9, 3) < DatabaseVersion(1, 10, 0));
    EXPECT_TRUE(DatabaseVersion(-1, 9, 3) < DatabaseVersion(0, 0, 0));
    EXPECT_FALSE(DatabaseVersion(2, 0, 0) < DatabaseVersion(1, 99, 99));
}
