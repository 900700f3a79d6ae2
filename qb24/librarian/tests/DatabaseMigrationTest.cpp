// The schema migration: the manager's chain over steps of the test's own (order, progress,
// failures, versions it cannot read or has no step for, a commit refused by a reader), the
// alteration helper's statements, the last steps of the chain on libraries of each old version
// made by the fixture builder (every row kept, the schema of a fresh library, integrity), and
// the migration on copies: a failing step, a marker left by an interrupted run, too little
// space, and a child process killed after any progress report or between the two renames.
#include "DriveFixture.h"
#include "OldLibraryBuilder.h"

#include "librarian/DatabaseAlterationHelperSqlite.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/DatabaseFileMigration.h"
#include "librarian/DatabaseMigration1_0_0_to_1_1_0.h"
#include "librarian/DatabaseMigration1_1_0_to_1_2_0.h"
#include "librarian/DatabaseMigrationBase.h"
#include "librarian/DatabaseMigrationManagerSqlite.h"
#include "librarian/DatabaseMigrationNotification.h"
#include "librarian/DatabaseMigrationSteps.h"
#include "librarian/Device.h"
#include "librarian/DeviceMigrationManager.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/LibraryLocations.h"
#include "librarian/LibrarySchema.h"
#include "librarian/SqliteFunctions.h"
#include "statemap/base/Notifier.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <functional>

namespace {

using namespace librarian;
using migrationtest::OldLibraryBuilder;

const DatabaseVersion kCurrent{1, 15, 0};

// A snapshot without the version columns of the Information row (which a migration changes).
migrationtest::Snapshot withoutVersion(migrationtest::Snapshot snapshot)
{
    auto found = snapshot.find("Information");
    if (found != snapshot.end()) {
        const auto& columns = found->second.columns;
        std::vector<std::string> rows;
        for (const std::string& row : found->second.rows) {
            std::vector<std::string> fields;
            std::size_t start = 0;
            for (std::size_t bar; (bar = row.find('|', start)) != std::string::npos;
                 start = bar + 1)
                fields.push_back(row.substr(start, bar - start));
            fields.push_back(row.substr(start));
            std::string kept;
            for (std::size_t i = 0; i < fields.size() && i < columns.size(); ++i) {
                if (columns[i].rfind("schemaVersion", 0) != 0)
                    kept += fields[i] + "|";
            }
            rows.push_back(kept);
        }
        found->second.rows = rows;
    }
    return snapshot;
}

// Two sorted line lists are equal; the lines only one side has are shown.
void expectSameLines(const std::vector<std::string>& actual,
                     const std::vector<std::string>& expected)
{
    std::vector<std::string> onlyActual;
    std::vector<std::string> onlyExpected;
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(),
                        std::back_inserter(onlyActual));
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(),
                        std::back_inserter(onlyExpected));
    EXPECT_TRUE(onlyActual.empty() && onlyExpected.empty())
        << "only migrated:\n  " << ::testing::PrintToString(onlyActual) << "\nonly fresh:\n  "
        << ::testing::PrintToString(onlyExpected);
}

// Records the database progress values in arrival order.
class ProgressRecorder : public zul::Notifier::Observer
{
public:
    explicit ProgressRecorder(const std::shared_ptr<zul::Notifier>& notifier)
    {
        notifier->subscribe(this, &ProgressRecorder::onProgress);
    }
    ~ProgressRecorder() override { unsubscribeFromAll(); }
    void onProgress(const DatabaseMigrationNotification::Progress& progress)
    {
        values.push_back(progress.progress);
    }
    std::vector<float> values;
};

// Records the drive progress values.
class DriveProgressRecorder : public zul::Notifier::Observer
{
public:
    explicit DriveProgressRecorder(const std::shared_ptr<zul::Notifier>& notifier)
    {
        notifier->subscribe(this, &DriveProgressRecorder::onProgress);
    }
    ~DriveProgressRecorder() override { unsubscribeFromAll(); }
    void onProgress(const DeviceMigrationNotification::Progress& progress)
    {
        paths.push_back(progress.devicePath);
        values.push_back(progress.progress);
    }
    std::vector<std::string> paths;
    std::vector<float> values;
};

// A step of the test's own: each pass makes a table named after the step and pass, and may fail.
class TestStep : public DatabaseMigrationBase
{
public:
    TestStep(const DatabaseVersion& from, const DatabaseVersion& to, int failFirst = 0,
             int failSecond = 0)
        : DatabaseMigrationBase(from, to), m_failFirst(failFirst), m_failSecond(failSecond)
    {}
    int runFirstPass(Database& database, DatabaseInterruptor,
                     DatabaseMigrationManagerInterface& manager) override
    {
        manager.addStepProgress(0.5f);
        return pass(database, "a", m_failFirst);
    }
    int runSecondPass(Database& database, DatabaseInterruptor,
                      DatabaseMigrationManagerInterface&) override
    {
        return pass(database, "b", m_failSecond);
    }
    std::string table(const char* pass) const
    {
        return "step_" + std::to_string(fromVersion().minor) + "_" + pass;
    }

private:
    int pass(Database& database, const char* name, int fail)
    {
        const auto meta = database.getMetaDataConnection();
        const int rc = meta->execute("CREATE TABLE " + table(name) + " (x)", {});
        return rc != Success ? rc : fail;
    }
    int m_failFirst;
    int m_failSecond;
};

class MigrationFixture : public ::testing::Test
{
protected:
    MigrationFixture()
    {
        drives.librarian().setMountRoot(drives.mountRoot());
        // The program registers the steps of the oldest libraries at start.
        for (const auto& step : createPerformanceDataMigrationSteps())
            drives.librarian().addMigration(step);
    }

    std::string libraryFolder(const std::string& drive)
    {
        return drives.drive(drive) + locations::kLibraryFolder;
    }
    std::string metaFile(const std::string& drive)
    {
        return locations::databaseFilePath(libraryFolder(drive), MainDatabase, MetaDataSchema);
    }
    std::string performanceFile(const std::string& drive)
    {
        return locations::databaseFilePath(libraryFolder(drive), MainDatabase,
                                           PerformanceDataSchema);
    }
    std::shared_ptr<Librarian> librarian() { return drives.fixture.librarian; }
    // A current library of a drive, opened through a database of its own (not registered).
    std::shared_ptr<Database> freshDatabase(const std::string& drive)
    {
        auto database = Database::create(librarian()->logCallback(), librarian(), MainDatabase,
                                         libraryFolder(drive));
        database->getMetaDataConnection();
        database->getPerformanceDataConnection();
        return database;
    }
    void setVersions(Database& database, const DatabaseVersion& meta,
                     const DatabaseVersion& performance)
    {
        ASSERT_EQ(database.getMetaDataConnection()->setDatabaseVersion(meta), Success);
        ASSERT_EQ(database.getPerformanceDataConnection()->setDatabaseVersion(performance),
                  Success);
    }
    std::shared_ptr<Database> openDrive(const std::string& drive, bool* failed = nullptr)
    {
        const std::string root = drives.drive(drive);
        auto device = librarian()->getDeviceForPath(root);
        if (!device)
            device = librarian()->createDeviceForPath(root, Device::Drive);
        return librarian()->openDeviceDatabase(device, locations::kLibraryFolder, MainDatabase,
                                               DatabaseInterruptor(), false, false, failed);
    }
    static QByteArray digest(const std::string& file)
    {
        QFile f(QString::fromStdString(file));
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    std::string buildOld(const std::string& drive, const DatabaseVersion& version, int tracks = 30)
    {
        std::string failure;
        EXPECT_TRUE(
            OldLibraryBuilder::build(librarian(), libraryFolder(drive), version, tracks, &failure))
            << failure;
        return failure;
    }

    drivetest::DriveFixture drives;
};

// ---- The manager's chain over steps of the test's own

TEST_F(MigrationFixture, ChainRunsInVersionOrderWithProgressAndStopsAtAFailure)
{
    EXPECT_TRUE(DatabaseVersion(1, 9, 2) < DatabaseVersion(1, 10, 0));
    struct Case
    {
        const char* name;
        DatabaseVersion meta;
        DatabaseVersion performance;
        int failingStep; // index of the step whose second pass fails, -1 none
        int result;
        DatabaseVersion reached;
    };
    const Case cases[] = {
        {"whole chain", {1, 0, 0}, {1, 0, 0}, -1, 0, {1, 3, 0}},
        {"from the middle", {1, 1, 0}, {1, 1, 0}, -1, 0, {1, 3, 0}},
        {"meta older than performance", {1, 2, 0}, {1, 3, 0}, -1, 0, {1, 3, 0}},
        {"failing third step", {1, 0, 0}, {1, 0, 0}, 2, 92, {1, 2, 0}},
        {"no step for a newer major", {2, 0, 0}, {2, 0, 0}, -1, 68, {2, 0, 0}},
        {"no step for a version between", {1, 1, 5}, {1, 1, 5}, -1, 68, {1, 1, 5}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string drive = "CHAIN" + std::to_string(n++);
        auto database = freshDatabase(drive);
        setVersions(*database, c.meta, c.performance);
        auto manager = std::make_shared<DatabaseMigrationManagerSqlite>(database);
        std::vector<std::shared_ptr<TestStep>> steps;
        // Registered out of order; the later one of two for the same version replaces the first.
        steps.push_back(std::make_shared<TestStep>(
            DatabaseVersion(1, 2, 0), DatabaseVersion(1, 3, 0), 0, c.failingStep == 2 ? 92 : 0));
        steps.push_back(
            std::make_shared<TestStep>(DatabaseVersion(1, 0, 0), DatabaseVersion(1, 1, 0), 5));
        steps.push_back(
            std::make_shared<TestStep>(DatabaseVersion(1, 0, 0), DatabaseVersion(1, 1, 0)));
        steps.push_back(
            std::make_shared<TestStep>(DatabaseVersion(1, 1, 0), DatabaseVersion(1, 2, 0)));
        EXPECT_TRUE(manager->addMigration(steps[0]));
        for (std::size_t i = 1; i < steps.size(); ++i)
            EXPECT_FALSE(manager->addMigration(steps[i]));
        EXPECT_EQ(manager->targetVersion(), DatabaseVersion(1, 3, 0));
        EXPECT_FALSE(manager->isDatabaseUpToDate(DatabaseInterruptor()));
        EXPECT_EQ(manager->isDatabaseCompatible(DatabaseInterruptor()), c.meta.major == 1);

        ProgressRecorder progress(librarian()->getNotifier());
        EXPECT_EQ(manager->migrateDatabase(DatabaseInterruptor()), c.result);
        EXPECT_EQ(database->getMetaDataConnection()->getDatabaseVersion(), c.reached);
        if (c.result == 0) {
            EXPECT_EQ(database->getPerformanceDataConnection()->getDatabaseVersion(), c.reached);
            EXPECT_TRUE(manager->isDatabaseUpToDate(DatabaseInterruptor()));
            ASSERT_FALSE(progress.values.empty());
            EXPECT_FLOAT_EQ(progress.values.back(), 1.0f);
            for (std::size_t i = 1; i < progress.values.size(); ++i)
                EXPECT_GE(progress.values[i], progress.values[i - 1]);
        }
        // Each step's tables exist exactly when its step committed.
        const auto meta = database->getMetaDataConnection();
        for (int minor = 0; minor < 3; ++minor) {
            const bool ran = DatabaseVersion(1, minor, 0) < c.reached &&
                             !(DatabaseVersion(1, minor, 0) < c.meta);
            const std::string table = "step_" + std::to_string(minor) + "_a";
            EXPECT_EQ(meta->tableExists(table), ran) << table;
        }
    }
}

TEST_F(MigrationFixture, WholeChainProgressFractions)
{
    auto database = freshDatabase("PROGRESS");
    setVersions(*database, {1, 0, 0}, {1, 0, 0});
    DatabaseMigrationManagerSqlite manager(database);
    for (int minor = 0; minor < 3; ++minor)
        manager.addMigration(std::make_shared<TestStep>(DatabaseVersion(1, minor, 0),
                                                        DatabaseVersion(1, minor + 1, 0)));
    ProgressRecorder progress(librarian()->getNotifier());
    ASSERT_EQ(manager.migrateDatabase(DatabaseInterruptor()), Success);
    // Per step: the half operation its first pass adds, then the end of each pass.
    const std::vector<float> expected{0.5f / 6, 1.0f / 6, 2.0f / 6, 2.5f / 6, 3.0f / 6,
                                      4.0f / 6, 4.5f / 6, 5.0f / 6, 6.0f / 6};
    ASSERT_EQ(progress.values.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(progress.values[i], expected[i], 1e-6) << i;
}

TEST_F(MigrationFixture, NoStepsUnreadableVersionAndRefusedCommit)
{
    auto database = freshDatabase("EDGES");
    setVersions(*database, {1, 0, 0}, {1, 0, 0});
    {
        DatabaseMigrationManagerSqlite empty(database);
        EXPECT_TRUE(empty.isDatabaseUpToDate(DatabaseInterruptor()));
        EXPECT_TRUE(empty.isDatabaseCompatible(DatabaseInterruptor()));
        EXPECT_EQ(empty.migrateDatabase(DatabaseInterruptor()), Success);
        EXPECT_EQ(database->getMetaDataConnection()->getDatabaseVersion(),
                  DatabaseVersion(1, 0, 0));
    }
    DatabaseMigrationManagerSqlite manager(database);
    manager.addMigration(
        std::make_shared<TestStep>(DatabaseVersion(1, 0, 0), DatabaseVersion(1, 1, 0)));
    const int busyLimit = busyHandlerCallLimit();
    setBusyHandlerCallLimit(10);

    // A reader holding the performance file: the commit cannot take its lock, the step fails and
    // nothing of it stays.
    {
        sqlite3* reader = nullptr;
        ASSERT_EQ(sqlite3_open_v2(locations::databaseFilePath(libraryFolder("EDGES"), MainDatabase,
                                                              PerformanceDataSchema)
                                      .c_str(),
                                  &reader, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM Information;", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        const int rc = manager.migrateDatabase(DatabaseInterruptor());
        EXPECT_NE(rc, Success);
        sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close_v2(reader);
        EXPECT_EQ(database->getMetaDataConnection()->getDatabaseVersion(),
                  DatabaseVersion(1, 0, 0));
        EXPECT_FALSE(database->getMetaDataConnection()->tableExists("step_0_a"));
    }
    setBusyHandlerCallLimit(busyLimit);
    // Then it runs.
    EXPECT_EQ(manager.migrateDatabase(DatabaseInterruptor()), Success);
    EXPECT_EQ(database->getPerformanceDataConnection()->getDatabaseVersion(),
              DatabaseVersion(1, 1, 0));

    // A version that cannot be read.
    ASSERT_EQ(database->getMetaDataConnection()->execute(
                  "UPDATE Information SET schemaVersionMajor = -1", {}),
              Success);
    DatabaseMigrationManagerSqlite unreadable(database);
    unreadable.addMigration(
        std::make_shared<TestStep>(DatabaseVersion(1, 1, 0), DatabaseVersion(1, 2, 0)));
    EXPECT_EQ(unreadable.migrateDatabase(DatabaseInterruptor()),
              DatabaseMigrationManagerSqlite::kUnreadableVersion);
    EXPECT_EQ(DatabaseMigrationManagerSqlite(nullptr).migrateFrom(0, DatabaseInterruptor()),
              Success);
}

// The two oldest steps on a library without tracks: nothing to rewrite, progress only at the end
// of each pass.
TEST_F(MigrationFixture, EarlyStepsOnAnEmptyLibrary)
{
    auto database = freshDatabase("EMPTY");
    setVersions(*database, {1, 0, 0}, {1, 0, 0});
    DatabaseMigrationManagerSqlite manager(database);
    for (const auto& step : createPerformanceDataMigrationSteps())
        manager.addMigration(step);
    ProgressRecorder progress(librarian()->getNotifier());
    ASSERT_EQ(manager.migrateDatabase(DatabaseInterruptor()), Success);
    EXPECT_EQ(database->getPerformanceDataConnection()->getDatabaseVersion(),
              DatabaseVersion(1, 2, 0));
    EXPECT_EQ(progress.values, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
}

// ---- The alteration helper

TEST_F(MigrationFixture, AlterationHelperStatements)
{
    auto database = freshDatabase("ALTER");
    auto meta = database->getMetaDataConnection();
    ASSERT_EQ(meta->execute("CREATE TABLE T (id INTEGER PRIMARY KEY)", {}), Success);
    auto helper = createAlterationHelper(*meta);
    const auto sqlOf = [&](const std::string& name) {
        const auto rows = OldLibraryBuilder::query(
            locations::databaseFilePath(libraryFolder("ALTER"), MainDatabase, MetaDataSchema),
            "SELECT sql FROM sqlite_master WHERE name = '" + name + "'");
        return rows.empty() ? std::string() : rows.front();
    };
    EXPECT_EQ(helper->addColumn("T", "a", ValueVariant(0), true), Success);
    EXPECT_EQ(helper->addColumn("T", "b", ValueVariant(std::string("abc")), false), Success);
    EXPECT_EQ(helper->addColumn("T", "c", ValueVariant(0.5), false), Success);
    EXPECT_EQ(helper->addColumn("T", "d", ValueVariant(Blob{1, 2, 255}), false), Success);
    EXPECT_EQ(helper->addColumn("T", "e", ValueVariant(true), int(KindBool)), Success);
    EXPECT_EQ(helper->addColumn("T", "f", ValueVariant(std::string("x")), int(KindInt)), Success);
    EXPECT_EQ(helper->addColumn("T", "g", ValueVariant(NullValue()), false), Success);
    EXPECT_EQ(helper->addColumn("T", "h", int(KindText)), Success);
    EXPECT_EQ(sqlOf("T"), "CREATE TABLE T (id INTEGER PRIMARY KEY, [a] DEFAULT 0, [b] DEFAULT "
                          "[abc], [c] DEFAULT 0.500000, [d] DEFAULT [12255], [e] NUMERIC DEFAULT "
                          "1, [f] INTEGER, [g], [h] TEXT)");
    EXPECT_EQ(sqlOf("index_T_a"), "CREATE INDEX index_T_a ON T ( a )");
    // A numeric default reads as a number.
    ASSERT_EQ(meta->execute("INSERT INTO T (id) VALUES (1)", {}), Success);
    EXPECT_EQ(OldLibraryBuilder::query(
                  locations::databaseFilePath(libraryFolder("ALTER"), MainDatabase, MetaDataSchema),
                  "SELECT typeof(a) || typeof(e) FROM T"),
              std::vector<std::string>{"integerinteger"});
    // An existing column: nothing runs, no index either.
    EXPECT_EQ(helper->addColumn("T", "h", ValueVariant(1), true), Success);
    EXPECT_TRUE(sqlOf("index_T_h").empty());
    EXPECT_EQ(helper->addColumn("T", "", int(KindInt)),
              DatabaseAlterationHelperInterface::kEmptyName);
    EXPECT_EQ(helper->addColumn("Missing", "", true),
              DatabaseAlterationHelperInterface::kEmptyName);
    EXPECT_THROW(helper->addColumn("T", "i", int(KindDouble)), std::logic_error);
    EXPECT_THROW(helper->addColumn("T", "i", ValueVariant(1), int(KindText)), std::logic_error);
    EXPECT_EQ(helper->reservedOperation1(), 67);
    EXPECT_EQ(helper->reservedOperation2(), 67);
    EXPECT_EQ(helper->dropTable("NoSuchTable"), Success);
    EXPECT_EQ(helper->renameTable("T", "T_old"), Success);
    ASSERT_EQ(meta->execute("CREATE TABLE T (id INTEGER PRIMARY KEY, h TEXT)", {}), Success);
    EXPECT_EQ(helper->copyRows("T_old", "T", {"id", "h"}, {"id", "h"}, false, ""), Success);
    EXPECT_EQ(helper->copyRows("T_old", "T", {"id", "h"}, {}, true, "WHERE id > 5"), Success);
    EXPECT_EQ(helper->dropTable("T_old"), Success);
    EXPECT_EQ(helper->createTable("T", {}), DatabaseAlterationHelperInterface::kTableExists);
    EXPECT_EQ(meta->execute("SELECT COUNT(*) FROM T", {}), Success);
}

// ---- The stored values of the two oldest steps

using EarlySteps = DatabaseMigration1_0_0_to_1_1_0;
using Step120 = DatabaseMigration1_1_0_to_1_2_0;
using migrationtest::OldBlobs;

Blob bytesOf(const QByteArray& data)
{
    return Blob(data.begin(), data.end());
}

TEST(EarlyStepValues, BeatGridsFromTempoAndFirstBeat)
{
    const struct
    {
        double tempo, firstBeat, rate, count;
        Step120::BeatAnchor a0, a1;
    } cases[] = {
        {120, 0, 44100, 441000, {0.0, 20, 0}, {441000.0, 0, 20}},
        {128, 1000, 44100, 10000000, {1000.0, 484, 0}, {10006187.5, 0, 484}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tempo);
        const auto grid = Step120::convertGrid(c.tempo, c.firstBeat, c.rate, c.count);
        for (int i = 0; i < 2; ++i) {
            const auto& expected = i ? c.a1 : c.a0;
            EXPECT_DOUBLE_EQ(grid[i].samplePosition, expected.samplePosition) << i;
            EXPECT_EQ(grid[i].beatsToNextAnchor, expected.beatsToNextAnchor) << i;
            EXPECT_EQ(grid[i].beatIndex, expected.beatIndex) << i;
        }
    }
    // Without a sample rate the grid holds no usable numbers, but the conversion stays defined.
    Step120::convertGrid(120, 0, 0, 0);
}

TEST(EarlyStepValues, BeatDescriptionTemposAndLoopRegions)
{
    EarlySteps::BeatDataHelper beats;
    ASSERT_TRUE(beats.read(bytesOf(OldBlobs::beatData(true, 44100, 441000, 1000, 7, 120, 300))));
    EXPECT_EQ(beats.sampleRate, 44100.0);
    EXPECT_EQ(beats.sampleCount, 441000.0);
    EXPECT_EQ(beats.firstBeat1, 1000.0);
    EXPECT_EQ(beats.firstBeat2, 7.0);
    EXPECT_EQ(beats.tempo1, 120.0);
    EXPECT_EQ(beats.tempo2, 240.0);
    EarlySteps::BeatDataHelper slow;
    ASSERT_TRUE(slow.read(bytesOf(OldBlobs::beatData(false, 48000, 10, 0, 0, 12, 30))));
    EXPECT_EQ(slow.firstBeat1, 0.0);
    EXPECT_EQ(slow.tempo1, 30.0);
    EXPECT_EQ(slow.tempo2, 30.0);

    // Nine regions: region 0 both set, 1 only loop-in, 8 (the ninth) both set.
    std::vector<OldBlobs::Region> regions;
    for (int r = 0; r < 9; ++r)
        regions.push_back({"R" + std::to_string(r), 4.0, 8.0, true, r != 1});
    const Blob stored = bytesOf(OldBlobs::loops(regions));
    EarlySteps::LoopDataHelper loops;
    ASSERT_TRUE(loops.read(stored));
    EXPECT_EQ(loops.write(), stored);
    loops.convertToSamples(beats);
    ASSERT_EQ(loops.regions.size(), 9u);
    EXPECT_EQ(loops.regions[0].loopIn, 89200.0);
    EXPECT_EQ(loops.regions[0].loopOut, 177400.0);
    EXPECT_EQ(loops.regions[1].loopIn, 4.0);
    EXPECT_EQ(loops.regions[8].loopOut, 8.0);
    regions[0].loopIn = 89200.0;
    regions[0].loopOut = 177400.0;
    for (int r = 2; r < 8; ++r)
        regions[r] = {"R" + std::to_string(r), 89200.0, 177400.0, true, true};
    EXPECT_EQ(loops.write(), bytesOf(OldBlobs::loops(regions)));
    // Without a sample rate both positions of a set region become 0.
    EarlySteps::BeatDataHelper silent;
    ASSERT_TRUE(silent.read(bytesOf(OldBlobs::beatData(false, 0, 0, 0, 0, 120, 120))));
    loops.convertToSamples(silent);
    EXPECT_EQ(loops.regions[0].loopIn, 0.0);
    EXPECT_EQ(loops.regions[1].loopIn, 4.0);
}

TEST(EarlyStepValues, QuickCuesBecomeDoubles)
{
    const std::vector<OldBlobs::Cue> cues{{"Intro", 0}, {"", 441000}, {std::string(255, 'n'), 9}};
    Step120::CueDataHelper helper;
    ASSERT_TRUE(helper.read(bytesOf(OldBlobs::quickCues(cues, 12, true, 34, false))));
    ASSERT_EQ(helper.cues.size(), 3u);
    EXPECT_EQ(helper.cues[1].position, 441000.0);
    EXPECT_EQ(helper.cues[2].name.size(), 255u);
    EXPECT_EQ(helper.write(), bytesOf(OldBlobs::quickCues(cues, 12, true, 34, true)));
}

// Values whose counts or lengths run past their bytes are refused, never read beyond.
TEST(EarlyStepValues, DamagedValuesAreRefused)
{
    const QByteArray loops = OldBlobs::loops({{"Name", 1, 2, true, true}});
    const QByteArray cues = OldBlobs::quickCues({{"Cue", 5}}, 1, false, 2, false);
    QByteArray longName = QByteArray::fromHex("0100000000000000ff") + QByteArray(30, 'x');
    const struct
    {
        const char* name;
        int kind; // 0 beat data, 1 loops, 2 quick cues
        QByteArray bytes;
    } cases[] = {
        {"beat data not compressed", 0, QByteArray("\x00\x00\x00\x10xyz", 7)},
        {"beat data cut short", 0, qCompress(QByteArray(5, '\0'))},
        {"loops without a whole count", 1, QByteArray(5, '\0')},
        {"loops count past the bytes", 1, QByteArray::fromHex("0200000000000000") + loops.mid(8)},
        {"loops name past the bytes", 1, longName},
        {"loops last region cut", 1, loops.left(loops.size() - 1)},
        {"cues count past the bytes", 2, QByteArray::fromHex("0000000000000002") + cues.mid(8)},
        {"cues count negative", 2, QByteArray::fromHex("ffffffffffffffff") + cues.mid(8)},
        {"cues without main cues", 2, cues.left(cues.size() - 3)},
        {"cues name past the bytes",
         2,
         QByteArray::fromHex("0000000000000001c8") + QByteArray(20, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Blob bytes = bytesOf(c.bytes);
        if (c.kind == 0)
            EXPECT_FALSE(EarlySteps::BeatDataHelper().read(bytes));
        else if (c.kind == 1)
            EXPECT_FALSE(EarlySteps::LoopDataHelper().read(bytes));
        else
            EXPECT_FALSE(Step120::CueDataHelper().read(bytes));
    }
}

// ---- The last steps on libraries of each old version, through the opening

TEST_F(MigrationFixture, EachOldVersionOpensAtTheCurrentSchemaWithEveryRow)
{
    // The schema of a fresh library.
    freshDatabase("FRESH").reset();
    const std::vector<std::string> freshSchema = OldLibraryBuilder::schema(metaFile("FRESH"));
    const std::vector<std::string> freshPerformance =
        OldLibraryBuilder::schema(performanceFile("FRESH"));

    for (const DatabaseVersion& version : OldLibraryBuilder::versions()) {
        SCOPED_TRACE(version.toString());
        const std::string drive = "OLD" + version.toString();
        if (!buildOld(drive, version).empty())
            continue;
        // The old rows as the steps that rewrite data leave them.
        const auto oracle = OldLibraryBuilder::expectedAfterMigration(metaFile(drive), version);
        ASSERT_FALSE(oracle.empty());
        const auto performanceOracle =
            OldLibraryBuilder::expectedAfterMigration(performanceFile(drive), version, true);
        ASSERT_EQ(
            OldLibraryBuilder::query(metaFile(drive), "SELECT schemaVersionMinor FROM Information"),
            std::vector<std::string>{std::to_string(version.minor)});

        bool failed = false;
        ProgressRecorder progress(librarian()->getNotifier());
        drives.fixture.log.clear();
        auto database = openDrive(drive, &failed);
        // The rows of vanished tracks are counted in the log, not dropped silently.
        EXPECT_EQ(drives.fixture.log.contains("left out 1 rows of MetaDataInteger"),
                  version < DatabaseVersion(1, 11, 0));
        EXPECT_EQ(drives.fixture.log.contains("removed the performance data of 1 tracks"),
                  version < DatabaseVersion(1, 11, 0));
        // The entry of a vanished track that a 1.8.0 library holds cannot enter the rebuilt
        // entry table of 1.8.1.
        EXPECT_EQ(drives.fixture.log.contains("left out 1 list entries of tracks that no longer"),
                  version == DatabaseVersion(1, 8, 0));
        ASSERT_TRUE(database);
        EXPECT_FALSE(failed);
        EXPECT_FALSE(database->isReadOnly());
        EXPECT_EQ(database->getMetaDataConnection()->getDatabaseVersion(), kCurrent);
        EXPECT_EQ(database->getPerformanceDataConnection()->getDatabaseVersion(), kCurrent);
        ASSERT_FALSE(progress.values.empty());
        EXPECT_FLOAT_EQ(progress.values.back(), 1.0f);

        EXPECT_EQ(withoutVersion(OldLibraryBuilder::snapshotLike(metaFile(drive), oracle)),
                  withoutVersion(oracle));
        EXPECT_EQ(withoutVersion(
                      OldLibraryBuilder::snapshotLike(performanceFile(drive), performanceOracle)),
                  withoutVersion(performanceOracle));
        expectSameLines(OldLibraryBuilder::schema(metaFile(drive)), freshSchema);
        expectSameLines(OldLibraryBuilder::schema(performanceFile(drive)), freshPerformance);
        EXPECT_EQ(drivetest::DriveFixture::integrity(database), QStringLiteral("ok"));
        EXPECT_EQ(OldLibraryBuilder::query(metaFile(drive), "PRAGMA foreign_key_check"),
                  std::vector<std::string>());
        // What the steps filled: crates exported, the other lists not; file sizes of the files
        // that exist (every tenth is missing) when the library was older than 1.14.0.
        EXPECT_EQ(OldLibraryBuilder::query(metaFile(drive),
                                           "SELECT DISTINCT type || ':' || isExplicitlyExported "
                                           "FROM List ORDER BY type"),
                  (std::vector<std::string>{"1:0", "2:0", "4:1"}));
        // The crate tree (crates came from their own tables before 1.9.0): paths from the
        // titles, parents, hierarchy, one self row per top-level list.
        EXPECT_EQ(OldLibraryBuilder::query(metaFile(drive),
                                           "SELECT id || ':' || path || ':' || isFolder FROM List "
                                           "WHERE type = 4 ORDER BY id"),
                  (std::vector<std::string>{"4:House;:0", "5:House;Deep;:0", "6:Techno;:0"}));
        EXPECT_EQ(OldLibraryBuilder::query(metaFile(drive),
                                           "SELECT listOriginId || '>' || listParentId FROM "
                                           "ListParentList WHERE listOriginType = 4 ORDER BY 1"),
                  (std::vector<std::string>{"4>4", "5>4", "6>6"}));
        EXPECT_EQ(OldLibraryBuilder::query(metaFile(drive),
                                           "SELECT listId || '>' || listIdChild FROM "
                                           "ListHierarchy WHERE listType = 4"),
                  std::vector<std::string>{"4>5"});
        EXPECT_EQ(OldLibraryBuilder::query(metaFile(drive),
                                           "SELECT COUNT(*) FROM ListParentList WHERE "
                                           "listOriginType != 4 AND listOriginId != 50"),
                  std::vector<std::string>{"3"});
        // Lists numbered per kind in their table's order when the library had no ordering (the
        // folder playlist of libraries 1.9.0 and 1.9.1 among them).
        if (version < DatabaseVersion(1, 12, 0)) {
            EXPECT_EQ(OldLibraryBuilder::query(metaFile(drive),
                                               "SELECT type || ':' || group_concat(ordering) FROM "
                                               "(SELECT type, ordering FROM List ORDER BY type, "
                                               "rowid) GROUP BY type"),
                      (std::vector<std::string>{!(version < DatabaseVersion(1, 9, 0)) &&
                                                        version < DatabaseVersion(1, 9, 2)
                                                    ? "1:0,1,2"
                                                    : "1:0,1",
                                                "2:0", "4:0,1,2"}));
        }
        if (version < DatabaseVersion(1, 14, 0)) {
            EXPECT_EQ(
                OldLibraryBuilder::query(
                    metaFile(drive),
                    "SELECT COUNT(*) FROM Track WHERE fileBytes = 1000 + id AND id % 10 != 0"),
                std::vector<std::string>{"27"});
            EXPECT_EQ(OldLibraryBuilder::query(
                          metaFile(drive),
                          "SELECT COUNT(*) FROM Track WHERE fileBytes IS NULL AND id % 10 = 0"),
                      std::vector<std::string>{"3"});
        }
        EXPECT_FALSE(
            QFile::exists(QString::fromStdString(libraryFolder(drive) + "/migrating-m.db")));
    }
}

// Crates and lists of a 1.8.1 library that the list paths cannot hold as they are: every row is
// kept, named by the path rules, and each case is logged.
TEST_F(MigrationFixture, OddCratesAndListsOf181KeepTheirRows)
{
    if (!buildOld("ODD", {1, 8, 1}).empty())
        return;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(metaFile("ODD").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(
                      db,
                      "INSERT INTO Crate (id, title, path) VALUES (20, 'A;B', ''), (21, '', ''), "
                      "(22, 'Orphan', ''), (23, 'Twice', ''), (24, 'Loop1', ''), (25, 'Loop2', "
                      "'');"
                      // 20 its own parent, 21 none, 22 a missing one, 23 two, 24 and 25 a circle.
                      "INSERT INTO CrateParentList (crateOriginId, crateParentId) VALUES (20, "
                      "20), (22, 99), (23, 4), (23, 6), (24, 25), (25, 24);"
                      "INSERT INTO CrateTrackList (crateId, trackId) VALUES (20, 1), (77, 2);"
                      "INSERT INTO List (id, type, title) VALUES (60, 1, 'Side;A'), (61, 2, '')",
                      nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    drives.fixture.log.clear();
    bool failed = false;
    ASSERT_TRUE(openDrive("ODD", &failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(OldLibraryBuilder::query(metaFile("ODD"),
                                       "SELECT id || ':' || title || ':' || path || ':' || "
                                       "trackCount FROM List WHERE id >= 20 ORDER BY id"),
              (std::vector<std::string>{"20:A\xCD\xBE"
                                        "B:A\xCD\xBE"
                                        "B;:1",
                                        "21:Unnamed:Unnamed;:0", "22:Orphan:Orphan;:0",
                                        "23:Twice:Twice;:0", "24:Loop1:Loop1;:0",
                                        "25:Loop2:Loop1;Loop2;:0",
                                        "60:Side\xCD\xBE"
                                        "A:Side\xCD\xBE"
                                        "A;:0",
                                        "61:Unnamed:Unnamed;:0"}));
    EXPECT_EQ(OldLibraryBuilder::query(metaFile("ODD"),
                                       "SELECT listOriginId || '>' || listParentId FROM "
                                       "ListParentList WHERE listOriginId >= 20 ORDER BY 1"),
              (std::vector<std::string>{"20>20", "21>21", "22>22", "23>23", "24>24", "25>24",
                                        "60>60", "61>61"}));
    EXPECT_TRUE(drives.fixture.log.contains("put 4 crates without one valid parent"));
    EXPECT_TRUE(drives.fixture.log.contains("left out 1 entries of crates that do not exist"));
    EXPECT_TRUE(drives.fixture.log.contains("renamed 2 lists whose names"));
}

// The file-size pass adds progress per whole percent of the tracks whose files it measured.
TEST_F(MigrationFixture, FileSizePassProgressCountsMeasuredTracks)
{
    if (!buildOld("SIZES", {1, 13, 2}, 200).empty())
        return;
    ProgressRecorder progress(librarian()->getNotifier());
    DriveProgressRecorder drive(librarian()->getNotifier());
    {
        DeviceMigrationManager deviceProgress(*librarian());
        ASSERT_TRUE(openDrive("SIZES"));
        // Only the main database migrated: the drive ends at a third, counted as finished once.
        EXPECT_EQ(deviceProgress.finishedDatabases(), 1u);
    }
    ASSERT_FALSE(drive.values.empty());
    EXPECT_FLOAT_EQ(drive.values.back(), 1.0f / 3);
    EXPECT_EQ(drive.paths.back(), drives.drive("SIZES"));
    EXPECT_EQ(drive.values.size(), progress.values.size());
    // Steps 1.13.2 -> 1.14.0 -> 1.14.1 -> 1.15.0: six operations; the file-size pass runs
    // between the first pass's end (1/6) and its own end (2/6), adding 0.9 for 180 of 200.
    float before = 0.0f;
    for (float value : progress.values) {
        if (value < 2.0f / 6 - 1e-6f)
            before = value;
    }
    EXPECT_NEAR(before, (1.0f + 0.9f) / 6, 1e-5);
}

// ---- The migration on copies

TEST_F(MigrationFixture, FailingStepLeavesTheOriginalsAndOpensReadOnly)
{
    if (!buildOld("FAIL", {1, 14, 1}).empty())
        return;
    {
        // The last step's update of the lists fails.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(metaFile("FAIL").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TRIGGER refuse BEFORE UPDATE ON List BEGIN SELECT "
                               "RAISE(ABORT, 'refused'); END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const QByteArray meta = digest(metaFile("FAIL"));
    const QByteArray performance = digest(performanceFile("FAIL"));
    bool failed = false;
    auto database = openDrive("FAIL", &failed);
    EXPECT_TRUE(failed);
    ASSERT_TRUE(database);
    EXPECT_TRUE(database->isReadOnly());
    EXPECT_EQ(digest(metaFile("FAIL")), meta);
    EXPECT_EQ(digest(performanceFile("FAIL")), performance);
    EXPECT_TRUE(drives.fixture.log.contains("Failed to migrate database"));
    // Read as it is, never written.
    EXPECT_EQ(database->getMetaDataConnection()->getDatabaseVersion(), DatabaseVersion(1, 14, 1));
    EXPECT_EQ(database->getMetaDataConnection()->execute("DELETE FROM Track", {}),
              ReadOnlyDatabase);
    database.reset();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(libraryFolder("FAIL") + "/migrating-m.db")));
}

// Overwrites one stored value of track 4 in a performance file through a plain connection.
void damageBlob(const std::string& file, const std::string& column, const std::string& value)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           ("UPDATE PerformanceData SET " + column + " = " + value +
                            " WHERE id = 4")
                               .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

// Damaged old libraries: a step meets the damage, the migration stops with a logged error and
// the files stay exactly as they were.
TEST_F(MigrationFixture, DamagedOldLibraryStaysUntouched)
{
    struct Case
    {
        const char* name;
        DatabaseVersion version;
        std::function<void(const std::string& metaFile, const std::string& performanceFile)>
            damage;
        // What the log names.
        const char* logged = "Failed to migrate database";
    };
    const Case cases[] = {
        {"a page of Track overwritten",
         {1, 11, 1},
         [](const std::string& file, const std::string&) {
             const auto root = OldLibraryBuilder::query(
                 file, "SELECT rootpage FROM sqlite_master WHERE name = 'Track'");
             const auto pageSize = OldLibraryBuilder::query(file, "PRAGMA page_size");
             ASSERT_EQ(root.size(), 1u);
             ASSERT_EQ(pageSize.size(), 1u);
             QFile f(QString::fromStdString(file));
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.seek((std::stoll(root[0]) - 1) * std::stoll(pageSize[0])));
             f.write(QByteArray(std::stoi(pageSize[0]), '\x5a'));
         }},
        {"List missing in a library stamped 1.11.2",
         {1, 11, 2},
         [](const std::string& file, const std::string&) {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
             EXPECT_EQ(sqlite3_exec(db,
                                    "PRAGMA writable_schema = ON; DELETE FROM sqlite_master "
                                    "WHERE tbl_name = 'List'; PRAGMA writable_schema = OFF;",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
         }},
        // Stored values whose counts run past their bytes.
        {"loops of 1000 regions in a 1.0.0 library",
         {1, 0, 0},
         [](const std::string&, const std::string& file) { damageBlob(file, "loops", "x'E803000000000000' || substr(loops, 9)"); },
         "cannot read the loops of track 4"},
        {"quick cues of 1000 cues in a 1.1.0 library",
         {1, 1, 0},
         [](const std::string&, const std::string& file) { damageBlob(file, "quickCues", "x'00000000000003E8' || substr(quickCues, 9)"); },
         "cannot read the quick cues of track 4"},
        // A write of a converted value that the file refuses fails the step.
        {"a refused write of the converted loops",
         {1, 0, 0},
         [](const std::string&, const std::string& file) {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
             EXPECT_EQ(sqlite3_exec(db,
                                    "CREATE TRIGGER refuse BEFORE UPDATE OF loops ON "
                                    "PerformanceData WHEN OLD.id = 9 BEGIN SELECT RAISE(ABORT, "
                                    "'refused'); END",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
         }},
        {"beat data cut short in a 1.1.0 library",
         {1, 1, 0},
         [](const std::string&, const std::string& file) { damageBlob(file, "beatData", "substr(beatData, 1, 12)"); },
         "cannot read the beat data of track 4"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string drive = "DAMAGED" + std::to_string(n++);
        if (!buildOld(drive, c.version).empty())
            continue;
        c.damage(metaFile(drive), performanceFile(drive));
        const QByteArray meta = digest(metaFile(drive));
        const QByteArray performance = digest(performanceFile(drive));
        drives.fixture.log.clear();
        bool failed = false;
        auto database = openDrive(drive, &failed);
        EXPECT_TRUE(failed);
        if (database) {
            EXPECT_TRUE(database->isReadOnly());
            database.reset();
        }
        EXPECT_EQ(digest(metaFile(drive)), meta);
        EXPECT_EQ(digest(performanceFile(drive)), performance);
        EXPECT_TRUE(drives.fixture.log.contains("Failed to migrate database"));
        EXPECT_TRUE(drives.fixture.log.contains(c.logged));
        EXPECT_FALSE(
            QFile::exists(QString::fromStdString(libraryFolder(drive) + "/migrating-m.db")));
    }
}

TEST_F(MigrationFixture, MarkerCompletesAnInterruptedRunAndCopiesWithoutItGo)
{
    const std::string folder = libraryFolder("MARK");
    DatabaseFileMigration migration(librarian(), folder, MainDatabase);
    // A finished copy with its marker: the next opening puts it in place.
    if (!buildOld("MARK", {1, 14, 1}).empty())
        return;
    freshDatabase("DONE").reset();
    ASSERT_TRUE(QFile::copy(QString::fromStdString(metaFile("DONE")),
                            QString::fromStdString(migration.copyPath(MetaDataSchema))));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(performanceFile("DONE")),
                            QString::fromStdString(migration.copyPath(PerformanceDataSchema))));
    {
        QFile marker(QString::fromStdString(migration.markerPath()));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }
    const QByteArray done = digest(metaFile("DONE"));
    migration.recover();
    EXPECT_EQ(digest(metaFile("MARK")), done);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(migration.markerPath())));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(migration.copyPath(MetaDataSchema))));

    // Copies without a marker are an unfinished run: removed, the originals stay.
    if (!buildOld("LEFT", {1, 14, 1}).empty())
        return;
    DatabaseFileMigration left(librarian(), libraryFolder("LEFT"), MainDatabase);
    ASSERT_TRUE(QFile::copy(QString::fromStdString(metaFile("DONE")),
                            QString::fromStdString(left.copyPath(MetaDataSchema))));
    const QByteArray original = digest(metaFile("LEFT"));
    left.recover();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(left.copyPath(MetaDataSchema))));
    EXPECT_EQ(digest(metaFile("LEFT")), original);
}

TEST_F(MigrationFixture, TooLittleSpaceLeavesTheLibraryUntouched)
{
    if (!buildOld("FULL", {1, 13, 2}).empty())
        return;
    const QByteArray meta = digest(metaFile("FULL"));
    DatabaseFileMigration migration(librarian(), libraryFolder("FULL"), MainDatabase);
    migration.setFreeSpaceProbe([](const std::string&) { return std::uint64_t(4096); });
    EXPECT_EQ(migration.run(DatabaseInterruptor()), DatabaseFileMigration::Outcome::TooLittleSpace);
    EXPECT_NE(migration.message().find("Not enough free space"), std::string::npos);
    EXPECT_EQ(digest(metaFile("FULL")), meta);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(migration.copyPath(MetaDataSchema))));

    // A library with no step for its version (here 1.1.5) and one of a newer schema are left as
    // they are.
    ASSERT_TRUE(OldLibraryBuilder::query(metaFile("FULL"), "SELECT 1").size() == 1);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(metaFile("FULL").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "UPDATE Information SET schemaVersionMinor = 16", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    DatabaseFileMigration newer(librarian(), libraryFolder("FULL"), MainDatabase);
    EXPECT_EQ(newer.run(DatabaseInterruptor()), DatabaseFileMigration::Outcome::Newer);
    ASSERT_EQ(sqlite3_open(metaFile("FULL").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "UPDATE Information SET schemaVersionMinor = 1, schemaVersionPatch = 5",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const QByteArray old = digest(metaFile("FULL"));
    DatabaseFileMigration early(librarian(), libraryFolder("FULL"), MainDatabase);
    EXPECT_EQ(early.run(DatabaseInterruptor()), DatabaseFileMigration::Outcome::Failed);
    EXPECT_EQ(early.code(), DatabaseMigrationManagerSqlite::kNoStepForVersion);
    EXPECT_EQ(digest(metaFile("FULL")), old);
}

// ---- Kills of a migrating child process

class HelperProcess
{
public:
    HelperProcess(const std::string& folder, const std::string& temporary)
    {
        m_process.start(QStringLiteral(QB_MIGRATION_HELPER),
                        {QString::fromStdString(folder), QString::fromStdString(temporary)});
        m_process.waitForStarted(10000);
    }
    ~HelperProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    // The next line the child printed, empty when it ended or stayed silent too long.
    QString nextLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(60000))
                return m_process.canReadLine() ? QString::fromUtf8(m_process.readLine()).trimmed()
                                               : QString();
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    void go() { m_process.write("go\n"); }
    void killHard()
    {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
};

TEST_F(MigrationFixture, KilledChildLeavesOriginalsOrAMarkerThatTheNextOpeningCompletes)
{
    // Six operations give six progress reports, the file-size pass fractions in between.
    for (int killAfter : {1, 3, 6, 100}) {
        SCOPED_TRACE(killAfter);
        const std::string drive = "KILL" + std::to_string(killAfter);
        if (!buildOld(drive, {1, 13, 2}).empty())
            return;
        const auto oracle = OldLibraryBuilder::snapshot(metaFile(drive));
        const QByteArray meta = digest(metaFile(drive));
        const QByteArray performance = digest(performanceFile(drive));
        DatabaseFileMigration paths(librarian(), libraryFolder(drive), MainDatabase);
        bool betweenRenames = false;
        {
            HelperProcess helper(libraryFolder(drive), drives.fixture.path("helper-tmp"));
            int reports = 0;
            for (;;) {
                const QString line = helper.nextLine();
                ASSERT_FALSE(line.isEmpty()) << "the helper ended early";
                if (line.startsWith(QLatin1String("progress")) && ++reports == killAfter) {
                    helper.killHard();
                    break;
                }
                if (line == QLatin1String("rename 1")) {
                    // The meta file is in place, the performance file not yet.
                    betweenRenames = true;
                    helper.killHard();
                    break;
                }
                ASSERT_FALSE(line.startsWith(QLatin1String("outcome")));
                helper.go();
            }
        }
        if (betweenRenames) {
            EXPECT_TRUE(QFile::exists(QString::fromStdString(paths.markerPath())));
            EXPECT_NE(digest(metaFile(drive)), meta);
        } else {
            EXPECT_EQ(digest(metaFile(drive)), meta);
            EXPECT_EQ(digest(performanceFile(drive)), performance);
        }
        auto database = openDrive(drive);
        ASSERT_TRUE(database);
        EXPECT_EQ(database->getMetaDataConnection()->getDatabaseVersion(), kCurrent);
        EXPECT_EQ(database->getPerformanceDataConnection()->getDatabaseVersion(), kCurrent);
        EXPECT_EQ(withoutVersion(OldLibraryBuilder::snapshotLike(metaFile(drive), oracle)),
                  withoutVersion(oracle));
        EXPECT_FALSE(QFile::exists(QString::fromStdString(paths.markerPath())));
        EXPECT_FALSE(QFile::exists(QString::fromStdString(paths.copyPath(MetaDataSchema))));
    }
}

} // namespace
