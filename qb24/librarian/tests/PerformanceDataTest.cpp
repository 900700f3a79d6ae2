// The performance-data row on real library files: the table the schema creates, saving as insert
// or update, copying rows, deleting by key, and the lookups by universal id across two drives.
#include "TableFixture.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/LibrarySchema.h"
#include "librarian/PerformanceData.h"
#include "librarian/StatementInterface.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace librarian;

namespace {

Blob bytes(const std::string& text)
{
    return Blob(text.begin(), text.end());
}

class PerformanceDataTest : public ::testing::Test
{
protected:
    PerformanceDataTest()
    {
        fixture.librarian->setSchemaCreator(&createLibrarySchema);
        fixture.librarian->setMountRoot(fixture.path("media"));
    }

    std::shared_ptr<Database> drive(const std::string& name)
    {
        const std::string root = fixture.path("media/" + name);
        QDir().mkpath(QString::fromStdString(root));
        return fixture.librarian->getOrCreateDatabaseForDatabaseRootPath(root);
    }
    // Inserts generated tracks; they come back with local and universal ids.
    std::vector<std::shared_ptr<Track>> seed(const std::shared_ptr<Database>& database, int count,
                                             unsigned seedValue)
    {
        auto tracks = tabletest::seedTracks(count, seedValue);
        auto lease = database->getMetaDataConnection();
        for (const auto& track : tracks)
            EXPECT_EQ(track->insert(*lease), Success);
        return tracks;
    }
    // The number of UPDATE statements run on PerformanceData, counted by a trigger.
    static void installUpdateCounter(DatabaseConnectionInterface& connection)
    {
        ASSERT_EQ(connection.execute("CREATE TABLE UpdateLog (n INTEGER)", {}), Success);
        ASSERT_EQ(connection.execute("CREATE TRIGGER countUpdates AFTER UPDATE ON PerformanceData "
                                     "BEGIN INSERT INTO UpdateLog VALUES (1); END",
                                     {}),
                  Success);
    }
    static std::string one(DatabaseConnectionInterface& connection, const std::string& sql)
    {
        const std::vector<std::string> rows = libtest::column(connection, sql);
        return rows.empty() ? std::string("none") : rows.front();
    }
    std::string performanceFile(const std::string& driveName) const
    {
        return fixture.path("media/" + driveName + "/Korvel Library/p.db");
    }

    libtest::LibraryFixture fixture;
};

} // namespace

TEST_F(PerformanceDataTest, ANewRowIsEmptyAndTheTableHasTheTwelveColumns)
{
    const PerformanceData row;
    EXPECT_TRUE(row.id.isNull());
    EXPECT_FALSE(row.id.isGenerated());
    for (const ValueBase* blob :
         {&row.trackData, &row.highResolutionWaveFormData, &row.overviewWaveFormData, &row.beatData,
          &row.quickCues, &row.loops})
        EXPECT_TRUE(blob->isNull()) << blob->columnName();
    for (const Value<bool>* flag : {&row.isAnalyzed, &row.isRendered, &row.hasSeratoValues,
                                    &row.hasRekordboxValues, &row.hasTraktorValues})
        EXPECT_FALSE(flag->getValue()) << flag->columnName();
    EXPECT_FALSE(row.hasModifiedValues());

    auto database = drive("USB1");
    ASSERT_TRUE(database);
    auto connection = database->getPerformanceDataConnection();
    ASSERT_TRUE(connection);
    EXPECT_EQ(
        libtest::column(*connection, "SELECT name || ' ' || type || ' ' || pk FROM "
                                     "pragma_table_info('PerformanceData') ORDER BY cid"),
        (std::vector<std::string>{"id INTEGER 1", "isAnalyzed NUMERIC 0", "isRendered NUMERIC 0",
                                  "trackData BLOB 0", "highResolutionWaveFormData BLOB 0",
                                  "overviewWaveFormData BLOB 0", "beatData BLOB 0",
                                  "quickCues BLOB 0", "loops BLOB 0", "hasSeratoValues NUMERIC 0",
                                  "hasRekordboxValues NUMERIC 0", "hasTraktorValues NUMERIC 0"}));
    // A plain primary key: no AUTOINCREMENT sequence table.
    EXPECT_EQ(one(*connection, "SELECT sql FROM sqlite_master WHERE name = 'PerformanceData'")
                  .find("AUTOINCREMENT"),
              std::string::npos);
}

TEST_F(PerformanceDataTest, SaveInsertsThenUpdatesOnlyWhatChanged)
{
    auto database = drive("USB1");
    ASSERT_TRUE(database);
    auto connection = database->getPerformanceDataConnection();
    installUpdateCounter(*connection);

    PerformanceData row;
    EXPECT_EQ(row.save(*connection), MappingClassBase::kKeyNotGenerated);
    EXPECT_EQ(one(*connection, "SELECT COUNT(*) FROM PerformanceData"), "0");

    row.id.setValue(7);
    row.isAnalyzed.setValue(true);
    row.quickCues.setValue(bytes("cues"));
    ASSERT_EQ(row.save(*connection), Success);
    EXPECT_FALSE(row.hasModifiedValues());
    EXPECT_EQ(one(*connection, "SELECT id || ' ' || isAnalyzed || ' ' || quote(quickCues) || ' ' "
                               "|| quote(beatData) FROM PerformanceData"),
              "7 1 X'63756573' NULL");
    EXPECT_EQ(one(*connection, "SELECT COUNT(*) FROM UpdateLog"), "0");

    row.beatData.setValue(bytes("grid"));
    ASSERT_EQ(row.save(*connection), Success);
    EXPECT_EQ(one(*connection, "SELECT quote(beatData) FROM PerformanceData WHERE id = 7"),
              "X'67726964'");
    EXPECT_EQ(one(*connection, "SELECT COUNT(*) FROM UpdateLog"), "1");
    std::shared_ptr<StatementInterface> update =
        connection->getCachedStatement("PerformanceDataPerformanceDataid", 10);
    ASSERT_TRUE(update);
    EXPECT_EQ(update->getSql(),
              "UPDATE PerformanceData SET id = ? , isAnalyzed = ? , isRendered = ? , trackData = "
              "? , highResolutionWaveFormData = ? , overviewWaveFormData = ? , beatData = ? , "
              "quickCues = ? , loops = ? , hasSeratoValues = ? , hasRekordboxValues = ? , "
              "hasTraktorValues = ?  WHERE id = ?");
    EXPECT_EQ(row.collectBindValuesWithKeys({&row.id}).size(), 13u);

    // Nothing changed: only the existence test runs.
    ASSERT_EQ(row.save(*connection), Success);
    EXPECT_EQ(one(*connection, "SELECT COUNT(*) FROM UpdateLog"), "1");

    // Setting a blob to the bytes it holds marks nothing.
    row.beatData.setValue(bytes("grid"));
    EXPECT_FALSE(row.hasModifiedValues());

    // A fresh object reads what was written.
    PerformanceData read;
    ASSERT_EQ(read.load(*connection, 7), Success);
    EXPECT_TRUE(read.isAnalyzed.getValue());
    EXPECT_EQ(read.beatData.getValue(), bytes("grid"));
    EXPECT_TRUE(read.loops.isNull());
    EXPECT_FALSE(read.hasModifiedValues());
    EXPECT_EQ(read.load(*connection, 8), NoMoreRows);
    EXPECT_EQ(libtest::shellIntegrity(performanceFile("USB1")), "ok");
}

TEST_F(PerformanceDataTest, AFailedUpdateKeepsTheMarksForTheNextSave)
{
    auto database = drive("USB1");
    auto connection = database->getPerformanceDataConnection();
    PerformanceData row;
    row.id.setValue(3);
    ASSERT_EQ(row.save(*connection), Success);
    ASSERT_EQ(connection->execute("CREATE TRIGGER refuse BEFORE UPDATE ON PerformanceData "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                                  {}),
              Success);
    row.loops.setValue(bytes("loops"));
    EXPECT_NE(row.save(*connection), Success);
    EXPECT_TRUE(row.loops.isChanged());
    ASSERT_EQ(connection->execute("DROP TRIGGER refuse", {}), Success);
    ASSERT_EQ(row.save(*connection), Success);
    EXPECT_FALSE(row.hasModifiedValues());
    EXPECT_EQ(one(*connection, "SELECT quote(loops) FROM PerformanceData WHERE id = 3"),
              "X'6C6F6F7073'");
}

TEST_F(PerformanceDataTest, AssignCopiesDifferingColumnsButNeverTheKey)
{
    PerformanceData source;
    source.id.setValue(40);
    source.loops.setValue(bytes("L"));
    source.beatData.setValue(bytes("B"));
    PerformanceData target;
    target.id.setValue(12);
    target.beatData.setValue(bytes("B"));
    target.clearModifiedFlags();

    target.assign(source);
    EXPECT_EQ(target.id.getValue(), 12);
    EXPECT_FALSE(target.id.isChanged());
    EXPECT_TRUE(target.loops.isChanged());
    EXPECT_EQ(target.loops.getValue(), bytes("L"));
    EXPECT_FALSE(target.beatData.isChanged());
    EXPECT_FALSE(target.quickCues.isChanged());

    // Values that went back to NULL are copied as NULL.
    PerformanceData empty;
    target.clearModifiedFlags();
    target.assign(empty);
    EXPECT_TRUE(target.loops.isNull());
    EXPECT_TRUE(target.loops.isChanged());
    target.assign(target);
}

TEST_F(PerformanceDataTest, DeleteWhereKeyInRemovesExactlyTheListedRows)
{
    auto database = drive("USB1");
    auto connection = database->getPerformanceDataConnection();
    for (long long id : {12, 13, 40}) {
        PerformanceData row;
        row.id.setValue(id);
        ASSERT_EQ(row.save(*connection), Success);
    }
    const PerformanceData prototype;
    EXPECT_EQ(PerformanceData::deleteWhereKeyIn(*connection, prototype.id, {}), Success);
    EXPECT_EQ(one(*connection, "SELECT COUNT(*) FROM PerformanceData"), "3");
    EXPECT_EQ(PerformanceData::deleteWhereKeyIn(*connection, prototype.id, {12, 40}), Success);
    EXPECT_EQ(libtest::column(*connection, "SELECT id FROM PerformanceData"),
              std::vector<std::string>{"13"});
    // The compaction the deletion asked for runs and leaves a sound file.
    EXPECT_EQ(connection->compactIfMarked(), Success);
    EXPECT_EQ(libtest::shellIntegrity(performanceFile("USB1")), "ok");
}

TEST_F(PerformanceDataTest, LookupsByUniversalIdAcrossTwoDrives)
{
    auto usb1 = drive("USB1");
    auto usb2 = drive("USB2");
    ASSERT_TRUE(usb1 && usb2);
    auto tracks1 = seed(usb1, 2, 1);
    auto tracks2 = seed(usb2, 2, 2);
    Librarian& librarian = *fixture.librarian;

    // A stored row on the second drive.
    const std::shared_ptr<Track>& stored = tracks2[1];
    {
        PerformanceData row;
        row.id.setValue(stored->id.getValue());
        row.trackData.setValue(bytes("facts"));
        ASSERT_EQ(row.save(*usb2->getPerformanceDataConnection()), Success);
    }
    auto found = getOrCreatePerformanceDataByUniversalId(librarian, stored->getUniversalId());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->trackData.getValue(), bytes("facts"));
    EXPECT_FALSE(found->hasModifiedValues());
    EXPECT_TRUE(getPerformanceDataByUniversalId(*usb2, stored->getUniversalId()));
    EXPECT_FALSE(getPerformanceDataByUniversalId(*usb1, stored->getUniversalId()));

    // A known track without a row: a new, unsaved row keyed by its local id.
    const std::shared_ptr<Track>& bare = tracks1[1];
    EXPECT_FALSE(getPerformanceDataByUniversalId(librarian, bare->getUniversalId()));
    auto created = getOrCreatePerformanceDataByUniversalId(librarian, bare->getUniversalId());
    ASSERT_TRUE(created);
    EXPECT_EQ(created->id.getValue(), bare->id.getValue());
    EXPECT_TRUE(created->trackData.isNull());
    EXPECT_EQ(libtest::column(*usb1->getPerformanceDataConnection(),
                              "SELECT COUNT(*) FROM PerformanceData"),
              std::vector<std::string>{"0"});

    // An id no database knows.
    const long long unknown = stored->getUniversalId() + 1000;
    EXPECT_FALSE(getOrCreatePerformanceDataByUniversalId(librarian, unknown));
}
