// The librarian's devices and per-drive databases, on real drive folders below a temporary mount
// root: path rules, registration, database creation and sharing, attaching many drives to one
// connection, universal ids across drives, removal while queries run, damaged drives, the
// lifecycle of the file-system database and the lists kept per device.
#include "TableFixture.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionPool.h"
#include "librarian/DatabaseConnectionSqlite.h"
#include "librarian/DatabaseInterruptor.h"
#include "librarian/Device.h"
#include "librarian/DeviceNotification.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/LibrarySchema.h"
#include "librarian/LibraryLocations.h"
#include "librarian/Librarian.h"
#include "librarian/List.h"
#include "librarian/ListNotification.h"
#include "librarian/MultipleDatabaseConnectionInterface.h"
#include "librarian/MultipleDatabaseConnectionPool.h"
#include "librarian/StatementInterface.h"
#include "librarian/Track.h"
#include "statemap/base/Notifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <set>
#include <thread>

using namespace librarian;

namespace {

// Records the device and list notifications of a librarian.
class NotificationLog : public zul::Notifier::Observer
{
public:
    explicit NotificationLog(const std::shared_ptr<zul::Notifier>& notifier)
    {
        notifier->subscribe(this, &NotificationLog::onAdded);
        notifier->subscribe(this, &NotificationLog::onRemoved);
        notifier->subscribe(this, &NotificationLog::onListAdded);
    }
    ~NotificationLog() override { unsubscribeFromAll(); }

    void onAdded(const DeviceNotification::Added& n) { record("added", n.device); }
    void onRemoved(const DeviceNotification::Removed& n) { record("removed", n.device); }
    void onListAdded(const ListNotification::Added& n)
    {
        std::lock_guard<std::mutex> guard(mutex);
        lists.push_back(n.list);
    }

    std::vector<std::pair<std::string, std::shared_ptr<Device>>> events() const
    {
        std::lock_guard<std::mutex> guard(mutex);
        return m_events;
    }
    int count(const std::string& what) const
    {
        std::lock_guard<std::mutex> guard(mutex);
        return static_cast<int>(std::count_if(m_events.begin(), m_events.end(),
                                              [&](const auto& e) { return e.first == what; }));
    }

    mutable std::mutex mutex;
    std::vector<std::shared_ptr<List>> lists;

private:
    void record(const std::string& what, const std::shared_ptr<Device>& device)
    {
        std::lock_guard<std::mutex> guard(mutex);
        m_events.emplace_back(what, device);
    }
    std::vector<std::pair<std::string, std::shared_ptr<Device>>> m_events;
};

// A one-shot signal between threads.
class Latch
{
public:
    void open()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_open = true;
        m_condition.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_condition.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_open = false;
};

class LibrarianDevicesTest : public ::testing::Test
{
protected:
    LibrarianDevicesTest() { configure(*fixture.librarian); }

    void configure(Librarian& librarian)
    {
        librarian.setSchemaCreator(&createLibrarySchema);
        librarian.setMountRoot(mountRoot());
    }
    Librarian& librarian() { return *fixture.librarian; }
    std::string mountRoot() const { return fixture.path("media"); }
    // A drive folder below the mount root (made when missing).
    std::string drive(const std::string& name) const
    {
        const std::string path = mountRoot() + "/" + name;
        QDir().mkpath(QString::fromStdString(path));
        return path;
    }
    std::string metaFile(const std::string& driveName, int kind = MainDatabase) const
    {
        return locations::databaseFilePath(
            mountRoot() + "/" + driveName + locations::kLibraryFolder, kind, MetaDataSchema);
    }
    // Inserts generated tracks into the database; they come back with local and universal ids.
    std::vector<std::shared_ptr<Track>> seed(const std::shared_ptr<Database>& database, int count,
                                             unsigned seedValue, int first = 1)
    {
        auto tracks = tabletest::seedTracks(count, seedValue, first);
        auto transaction = database->beginTransaction();
        EXPECT_TRUE(transaction);
        // Inside the transaction this thread's lease is the transaction's.
        auto lease = database->getMetaDataConnection();
        EXPECT_TRUE(lease);
        for (const auto& track : tracks)
            EXPECT_EQ(track->insert(*lease), Success);
        EXPECT_EQ(transaction->commit(), Success);
        return tracks;
    }
    static long long count(DatabaseConnectionBase& connection, const std::string& sql)
    {
        std::shared_ptr<StatementInterface> statement;
        if (connection.createStatement(sql, statement) != Success)
            return -1;
        std::unique_lock<StatementInterface> lock(*statement);
        long long n = -1;
        if (statement->executeForNextResult() == Success)
            statement->getColumnInt64(0, n);
        return n;
    }
    static long long trackCount(const std::shared_ptr<Database>& database)
    {
        auto lease = database ? database->getMetaDataConnection() : nullptr;
        return lease ? count(*lease, "SELECT COUNT(*) FROM Track") : -1;
    }
    std::shared_ptr<Database> openKind(const std::shared_ptr<Device>& device, int kind)
    {
        DatabaseInterruptor interruptor;
        return librarian().openDeviceDatabase(device, locations::kLibraryFolder, kind, interruptor);
    }

    libtest::LibraryFixture fixture;
};

} // namespace

TEST(LibraryLocationsTest, DatabaseFilesAndPaths)
{
    const struct
    {
        int kind;
        const char* meta;
        const char* performance;
    } files[] = {{MainDatabase, "m.db", "p.db"},         {FileSystemDatabase, "fsm.db", "fsp.db"},
                 {ITunesDatabase, "itm.db", "itp.db"},   {SeratoDatabase, "sm.db", "sp.db"},
                 {TraktorDatabase, "trm.db", "trp.db"},  {StreamingDatabase, "stm.db", "stp.db"},
                 {RekordboxDatabase, "rbm.db", "rbp.db"}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.kind);
        EXPECT_EQ(locations::databaseFilePath("F", f.kind, MetaDataSchema),
                  std::string("F/") + f.meta);
        EXPECT_EQ(locations::databaseFilePath("F", f.kind, PerformanceDataSchema),
                  std::string("F/") + f.performance);
    }
    EXPECT_EQ(locations::databaseFilePath("F", 3, MetaDataSchema), "");
    EXPECT_EQ(locations::databaseFilePath("F", MainDatabase, 2), "");

    const struct
    {
        const char* path;
        const char* relative;
    } relative[] = {{"/media/USB1/Korvel Library", "USB1/Korvel Library"},
                    {"/media", ""},
                    {"/mediaX/a", "/mediaX/a"},
                    {"/home/x", "/home/x"},
                    {"net://host/share/a", "net://host/share/a"},
                    {"net:/host", "net:/host"}};
    for (const auto& r : relative)
        EXPECT_EQ(locations::pathRelativeToMountRoot(r.path), r.relative) << r.path;
    EXPECT_TRUE(locations::isNetworkPath("net://a"));
    EXPECT_FALSE(locations::isNetworkPath("net:"));
    EXPECT_FALSE(locations::isNetworkPath("/net://a"));
    EXPECT_EQ(locations::dateTimeFormat(), "%d/%m/%Y %H:%M");
}

TEST(LibraryLocationsTest, RekordboxExportIsLookedForOnTheDriveOnly)
{
    qbtest::TempDir dir;
    const QString drive = dir.filePath("USB1");
    QDir().mkpath(drive);
    EXPECT_TRUE(locations::findRekordboxExport(drive).isEmpty());
    EXPECT_TRUE(locations::findRekordboxExport(QString()).isEmpty());
    ASSERT_TRUE(dir.writeFile("USB1/PIONEER/rekordbox/export.pdb", "pdb"));
    const QString found = locations::findRekordboxExport(drive);
    EXPECT_TRUE(found.startsWith(drive)) << found.toStdString();
    EXPECT_EQ(QFileInfo(found).canonicalFilePath(),
              QFileInfo(dir.filePath("USB1/PIONEER/rekordbox/export.pdb")).canonicalFilePath());
}

TEST_F(LibrarianDevicesTest, PathRules)
{
    const std::string media = mountRoot();
    drive("USB1");
    ASSERT_TRUE(fixture.dir.writeFile("media/afile", "x"));
    const struct
    {
        std::string path;
        std::string root;
        std::string normalized;
    } cases[] = {
        {media + "/USB1/Music/a.mp3", media + "/USB1", media + "/USB1/Music/a.mp3"},
        {media + "/USB1/./Music", media + "/USB1", media + "/USB1/Music"},
        {media + "/USB1", media + "/USB1", media + "/USB1"},
        {media + "/NotMountedYet/x", media + "/NotMountedYet", media + "/NotMountedYet/x"},
        {media + "/afile", "/", media + "/afile"},
        {media, "/", media},
        {"/home/./x", "/", "/home/x"},
        {"net://host/share/a/b", "net://host/share", "net://host/share"},
        {"", "", ""},
        {"relative/./a", "", "relative/a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(librarian().getDeviceRootPath(c.path), c.root);
        EXPECT_EQ(librarian().normalizePath(c.path), c.normalized);
    }
}

TEST_F(LibrarianDevicesTest, DevicesAreRegisteredOncePerDrive)
{
    NotificationLog notifications(librarian().getNotifier());
    auto usb1 = librarian().createDeviceForPath(drive("USB1") + "/Music/a.mp3", Device::Drive);
    ASSERT_TRUE(usb1);
    EXPECT_EQ(usb1->rootPath(), mountRoot() + "/USB1");
    EXPECT_EQ(usb1->kind(), Device::Drive);
    EXPECT_FALSE(librarian().createDeviceForPath(drive("USB1") + "/./Other", Device::Drive));
    EXPECT_FALSE(librarian().createDeviceForPath("relative/path", Device::Drive));
    auto internal =
        librarian().createDeviceForPath(drive("internal"), Device::InternalLibraryFolder);
    ASSERT_TRUE(internal);
    EXPECT_EQ(internal->kind(), Device::InternalLibraryFolder);

    EXPECT_EQ(notifications.count("added"), 2);
    EXPECT_EQ(librarian().getDeviceForPath(drive("USB1") + "/deep/er/x"), usb1);
    EXPECT_FALSE(librarian().getDeviceForPath(drive("USB2") + "/x"));
    EXPECT_EQ(librarian().getDeviceList(), (std::vector<std::shared_ptr<Device>>{usb1, internal}));
    const auto weak = librarian().getDevices();
    ASSERT_EQ(weak.size(), 2u);
    EXPECT_EQ(weak[0].lock(), usb1);

    // A device without databases has no tracks.
    EXPECT_FALSE(usb1->hasTracks());
    EXPECT_FALSE(usb1->getDatabase(0x7F));
}

TEST_F(LibrarianDevicesTest, MainDatabaseIsCreatedInTheDriveFolderAndShared)
{
    NotificationLog notifications(librarian().getNotifier());
    const std::string usb1 = drive("USB1");
    auto database = librarian().getOrCreateDatabaseForDatabaseRootPath(usb1 + "/Music/a.mp3");
    ASSERT_TRUE(database);
    EXPECT_EQ(database->getType(), MainDatabase);
    EXPECT_EQ(database->getRootPath(), usb1 + "/Korvel Library");
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(metaFile("USB1"))));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(usb1 + "/Korvel Library/p.db")));
    EXPECT_EQ(libtest::shellIntegrity(metaFile("USB1")), "ok");

    EXPECT_EQ(librarian().getOrCreateDatabaseForDatabaseRootPath(usb1), database);
    EXPECT_EQ(librarian().getDatabase(usb1 + "/x/y.mp3", MainDatabase), database);
    auto device = librarian().getDeviceForPath(usb1);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->getDatabasePointers(), (std::vector<std::shared_ptr<Database>>{database}));
    EXPECT_EQ(librarian().getOrCreateDeviceWithDatabase(usb1 + "/z"), device);
    EXPECT_EQ(notifications.count("added"), 1);

    // Kinds: 0 and 3 are none; the single kinds ignore the path.
    EXPECT_FALSE(librarian().getDatabase(usb1, 0));
    EXPECT_FALSE(librarian().getDatabase(usb1, 3));
    EXPECT_FALSE(librarian().getDatabase(usb1, FileSystemDatabase));
    auto internal =
        librarian().createDeviceForPath(drive("internal"), Device::InternalLibraryFolder);
    auto fileSystem = openKind(internal, FileSystemDatabase);
    ASSERT_TRUE(fileSystem);
    ASSERT_TRUE(librarian().setSingleDatabase(FileSystemDatabase, fileSystem));
    EXPECT_FALSE(librarian().setSingleDatabase(MainDatabase, fileSystem));
    EXPECT_EQ(librarian().getDatabase("/anything", FileSystemDatabase), fileSystem);
    EXPECT_EQ(librarian().getDatabase("", FileSystemDatabase), fileSystem);

    EXPECT_FALSE(device->hasTracks());
    seed(database, 3, 1);
    EXPECT_TRUE(device->hasTracks());
}

TEST_F(LibrarianDevicesTest, ConcurrentOpenersShareOneDatabase)
{
    NotificationLog notifications(librarian().getNotifier());
    const std::string usb1 = drive("USB1");
    std::vector<std::future<std::shared_ptr<Database>>> openers;
    for (int i = 0; i < 8; ++i)
        openers.push_back(std::async(std::launch::async, [&, i] {
            return librarian().getOrCreateDatabaseForDatabaseRootPath(usb1 + "/Music/" +
                                                                      std::to_string(i));
        }));
    std::set<Database*> opened;
    for (auto& opener : openers) {
        auto database = opener.get();
        ASSERT_TRUE(database);
        opened.insert(database.get());
    }
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(librarian().getDeviceForPath(usb1)->getDatabasePointers().size(), 1u);
    EXPECT_EQ(notifications.count("added"), 1);
}

TEST_F(LibrarianDevicesTest, ThreeDrivesAreAttachedToOneConnection)
{
    // Each drive keeps its main, Serato and Rekordbox databases; the unit's own folder the
    // single databases: 13 databases, 12 of them attached to the first one.
    const std::vector<std::string> drives = {"USB1", "USB2", "SD"};
    long long expectedTracks = 0;
    for (std::size_t i = 0; i < drives.size(); ++i) {
        auto main = librarian().getOrCreateDatabaseForDatabaseRootPath(drive(drives[i]));
        ASSERT_TRUE(main);
        const int n = 5 + 3 * static_cast<int>(i);
        seed(main, n, static_cast<unsigned>(10 + i));
        expectedTracks += n;
        auto device = librarian().getDeviceForPath(drive(drives[i]));
        ASSERT_TRUE(openKind(device, SeratoDatabase));
        ASSERT_TRUE(openKind(device, RekordboxDatabase));
        EXPECT_EQ(librarian().getPerDeviceDatabase(drive(drives[i]) + "/a"),
                  device->getDatabase(SeratoDatabase));
    }
    auto internal =
        librarian().createDeviceForPath(drive("internal"), Device::InternalLibraryFolder);
    for (int kind : {FileSystemDatabase, ITunesDatabase, TraktorDatabase, StreamingDatabase})
        ASSERT_TRUE(librarian().setSingleDatabase(kind, openKind(internal, kind)));

    auto connection = librarian().getMultipleDatabaseConnection();
    ASSERT_TRUE(connection);
    ASSERT_EQ(connection->getDatabaseCount(), 13);
    sqlite3* handle = connection->getMainConnectionSqlite()->handle();
    EXPECT_EQ(sqlite3_limit(handle, SQLITE_LIMIT_ATTACHED, -1), QB_SQLITE_MAX_ATTACHED);

    std::string sql = "SELECT COUNT(*) FROM (";
    for (int i = 0; i < connection->getDatabaseCount(); ++i) {
        const std::string alias = connection->getDatabaseAlias(i);
        if (i)
            sql += " UNION ALL ";
        sql += "SELECT id, " + std::to_string(i) + " AS SourceDatabase FROM " +
               (alias.empty() ? "" : alias + ".") + "Track";
    }
    sql += ")";
    EXPECT_EQ(count(*connection, sql), expectedTracks);
    EXPECT_EQ(connection->getConnectionsOfType(MainDatabase).size(), 3u);
    EXPECT_EQ(connection->getConnectionsOfType(SeratoDatabase | RekordboxDatabase).size(), 6u);
}

TEST_F(LibrarianDevicesTest, UniversalIdsMapBothWaysAcrossTwoDrives)
{
    auto usb1 = librarian().getOrCreateDatabaseForDatabaseRootPath(drive("USB1"));
    auto usb2 = librarian().getOrCreateDatabaseForDatabaseRootPath(drive("USB2"));
    ASSERT_TRUE(usb1 && usb2);
    auto tracks1 = seed(usb1, 3, 1);
    auto tracks2 = seed(usb2, 2, 2);

    std::set<long long> ids;
    const struct
    {
        std::vector<std::shared_ptr<Track>>* tracks;
        std::shared_ptr<Database> own;
        std::shared_ptr<Database> other;
    } drives[] = {{&tracks1, usb1, usb2}, {&tracks2, usb2, usb1}};
    for (const auto& d : drives) {
        for (const auto& track : *d.tracks) {
            const long long universalId = track->getUniversalId();
            ASSERT_GE(universalId, 1);
            ids.insert(universalId);
            EXPECT_EQ(d.own->getLocalTrackId(universalId), track->id.getValue());
            EXPECT_EQ(d.own->getUniversalTrackId(track->id.getValue()), universalId);
            EXPECT_EQ(d.other->getLocalTrackId(universalId), -1);
            EXPECT_TRUE(librarian().isTrackAvailable(universalId));
            auto found = librarian().getTrackByUniversalId(universalId);
            ASSERT_TRUE(found);
            EXPECT_EQ(found->path.getValue(), track->path.getValue());
            EXPECT_EQ(found->getDatabase(), d.own);
        }
    }
    EXPECT_EQ(ids.size(), 5u);
    // Local id 1 exists on both drives under two universal ids.
    EXPECT_NE(usb1->getUniversalTrackId(1), usb2->getUniversalTrackId(1));

    const long long unknown = *ids.rbegin() + 1000;
    EXPECT_FALSE(librarian().getTrackByUniversalId(unknown));
    EXPECT_FALSE(librarian().isTrackAvailable(unknown));

    // A track known only to the file-system browsing database is not available.
    auto internal =
        librarian().createDeviceForPath(drive("internal"), Device::InternalLibraryFolder);
    auto fileSystem = openKind(internal, FileSystemDatabase);
    ASSERT_TRUE(fileSystem);
    auto browsed = seed(fileSystem, 1, 3);
    EXPECT_FALSE(librarian().isTrackAvailable(browsed.front()->getUniversalId()));

    // Lists: their own counter and map.
    const long long list1 = usb1->getUniversalListId(1, Playlist);
    const long long list2 = usb2->getUniversalListId(1, Playlist);
    EXPECT_NE(list1, list2);
    EXPECT_EQ(usb1->getUniversalListId(1, Playlist), list1);
    EXPECT_TRUE(usb2->holdsListUniversalId(list2));
    EXPECT_FALSE(usb1->holdsListUniversalId(list2));
    EXPECT_EQ(usb2->getListKeyOfUniversalId(list2), ListKey(1, Playlist));
    EXPECT_THROW(usb1->getListKeyOfUniversalId(list2), std::out_of_range);

    auto list = List::create();
    std::vector<std::string> path = {"Crates", "Warmup"};
    ASSERT_EQ(librarian().createList(Crate, usb2, path, false, list, false), Success);
    const long long listId = list->getUniversalId();
    auto found = librarian().getListByUniversalId(listId);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->title.getValue(), "Warmup");
    EXPECT_EQ(found->getDatabase(), usb2);
    EXPECT_FALSE(librarian().getListByUniversalId(listId + 1000));
}

TEST_F(LibrarianDevicesTest, DriveRemovedWhileQueriesRun)
{
    auto usb1 = librarian().getOrCreateDatabaseForDatabaseRootPath(drive("USB1"));
    auto usb2 = librarian().getOrCreateDatabaseForDatabaseRootPath(drive("USB2"));
    ASSERT_TRUE(usb1 && usb2);
    seed(usb1, 120, 1);
    seed(usb2, 80, 2);

    // Each query reads its first row, waits until USB2 has been removed, then reads the rest.
    Latch removed;
    auto query = [&removed](std::shared_ptr<Database> database, Latch* started) {
        auto lease = database->getMetaDataConnection();
        std::shared_ptr<StatementInterface> statement;
        if (!lease ||
            lease->createStatement("SELECT path FROM Track ORDER BY path", statement) != Success) {
            started->open();
            return -1;
        }
        std::unique_lock<StatementInterface> lock(*statement);
        int rows = 0;
        int rc = statement->executeForNextResult();
        started->open();
        removed.wait();
        for (; rc == Success; rc = statement->executeForNextResult())
            ++rows;
        return rc == NoMoreRows ? rows : -rc;
    };
    Latch started1;
    Latch started2;
    auto onOther = std::async(std::launch::async, query, usb1, &started1);
    auto onRemoved = std::async(std::launch::async, query, usb2, &started2);
    started1.wait();
    started2.wait();

    EXPECT_EQ(librarian().removeDeviceForPath(drive("USB2") + "/Music"), 1);
    EXPECT_FALSE(librarian().getDeviceForPath(drive("USB2")));
    EXPECT_EQ(librarian().getDeviceList().size(), 1u);
    auto connection = librarian().getMultipleDatabaseConnection();
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->getDatabaseCount(), 1);
    removed.open();

    EXPECT_EQ(onOther.get(), 120);
    EXPECT_EQ(onRemoved.get(), 80);
    EXPECT_EQ(trackCount(usb1), 120);
    usb2.reset();
    connection.reset();
    EXPECT_EQ(libtest::shellIntegrity(metaFile("USB1")), "ok");
    EXPECT_EQ(libtest::shellIntegrity(metaFile("USB2")), "ok");
    // Removing a drive that is not registered is no failure.
    EXPECT_EQ(librarian().removeDeviceForPath(drive("USB2")), 1);
}

TEST_F(LibrarianDevicesTest, RemovedDeviceLeavesEveryRegistry)
{
    NotificationLog notifications(librarian().getNotifier());
    auto main = librarian().getOrCreateDatabaseForDatabaseRootPath(drive("USB1"));
    ASSERT_TRUE(main);
    auto device = librarian().getDeviceForPath(drive("USB1"));
    auto streaming = openKind(device, StreamingDatabase);
    ASSERT_TRUE(streaming);
    ASSERT_TRUE(librarian().setSingleDatabase(StreamingDatabase, streaming));
    seed(main, 2, 1);
    auto lease = main->getMetaDataConnection();

    // Another device object for the same folder with other databases is not this device.
    auto lookalike =
        std::make_shared<Device>(nullptr, device->rootPath(), device->kind(), fixture.librarian);
    EXPECT_FALSE(*lookalike == *device);
    EXPECT_TRUE(librarian().removeDevice(lookalike));
    EXPECT_EQ(librarian().getDeviceForPath(drive("USB1")), device);

    std::vector<std::string> order;
    librarian().setDeviceRemovedCallback(
        [&] { order.push_back("callback:" + std::to_string(notifications.count("removed"))); });
    EXPECT_TRUE(librarian().removeDevice(device));
    EXPECT_TRUE(librarian().getDeviceList().empty());
    EXPECT_FALSE(librarian().getSingleDatabase(StreamingDatabase));
    EXPECT_EQ(librarian().getMultipleDatabaseConnectionPool()->registeredDatabases().size(), 0u);
    librarian().notifyDeviceRemoved(device);
    EXPECT_EQ(order, (std::vector<std::string>{"callback:0"}));
    EXPECT_EQ(notifications.count("removed"), 1);

    // Leases taken before keep working; the files stay.
    EXPECT_EQ(count(*lease, "SELECT COUNT(*) FROM Track"), 2);
    librarian().clearDeviceRemovedCallback();
    librarian().notifyDeviceRemoved(device);
    EXPECT_EQ(notifications.count("removed"), 2);
    EXPECT_EQ(order.size(), 1u);

    // A new request opens the drive again from its files.
    auto reopened = librarian().getOrCreateDatabaseForDatabaseRootPath(drive("USB1"));
    ASSERT_TRUE(reopened);
    EXPECT_NE(reopened, main);
    EXPECT_EQ(trackCount(reopened), 2);
}

TEST_F(LibrarianDevicesTest, DeviceOfDatabaseIsFoundByIdentity)
{
    auto main = librarian().getOrCreateDatabaseForDatabaseRootPath(drive("USB1"));
    ASSERT_TRUE(main);
    auto device = librarian().getDeviceForPath(drive("USB1"));
    auto sameFiles =
        Database::create(nullptr, fixture.librarian, MainDatabase, main->getRootPath());
    auto otherKind =
        Database::create(nullptr, fixture.librarian, SeratoDatabase, main->getRootPath());
    auto otherPaths =
        Database::create(nullptr, fixture.librarian, MainDatabase, main->getRootPath());
    otherPaths->setUsesAbsolutePaths(true);
    EXPECT_EQ(librarian().getDeviceOfDatabase(*main), device);
    EXPECT_EQ(librarian().getDeviceOfDatabase(*sameFiles), device);
    EXPECT_FALSE(librarian().getDeviceOfDatabase(*otherKind));
    EXPECT_FALSE(librarian().getDeviceOfDatabase(*otherPaths));
}

class DamagedDriveTest : public LibrarianDevicesTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(DamagedDriveTest, IsReportedAndTheOthersKeepWorking)
{
    const bool header =
        GetParam() == 0; // the header (not a database), else the Track table's root page
    {
        auto usb1 = librarian().getOrCreateDatabaseForDatabaseRootPath(drive("USB1"));
        auto usb2 = librarian().getOrCreateDatabaseForDatabaseRootPath(drive("USB2"));
        ASSERT_TRUE(usb1 && usb2);
        seed(usb1, 20, 1);
        seed(usb2, 300, 2);
    }
    // A new run of the program finds USB2 damaged.
    fixture.librarian.reset();
    int page = 0;
    if (!header) {
        QString rootPage;
        ASSERT_EQ(libtest::runShell(
                      QString::fromStdString(metaFile("USB2")),
                      QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'Track';"),
                      &rootPage),
                  0);
        page = rootPage.toInt();
        ASSERT_GT(page, 1);
    }
    ASSERT_TRUE(libtest::damageWithShell(metaFile("USB2"), page));
    const QString relativeFile =
        QString::fromStdString(metaFile("USB2")).mid(fixture.dir.path().size() + 1);
    const QByteArray damaged = fixture.dir.readFile(relativeFile);
    fixture.librarian =
        std::make_shared<Librarian>(fixture.log.callback(), nullptr, 1, fixture.path("tmp"));
    configure(librarian());
    std::vector<std::shared_ptr<Device>> reported;
    librarian().setCorruptedDeviceCallback(
        [&](const std::shared_ptr<Device>& device) { reported.push_back(device); });
    fixture.log.clear();

    auto usb1 = librarian().getOrCreateDatabaseForDatabaseRootPath(drive("USB1"));
    ASSERT_TRUE(usb1);
    auto usb2 = librarian().getOrCreateDatabaseForDatabaseRootPath(drive("USB2"));
    if (header) {
        // The file cannot be opened: reported, and no stand-in database takes its place.
        EXPECT_FALSE(usb2);
        EXPECT_TRUE(
            fixture.log.contains("Unable to open database: " + metaFile("USB2")) ||
            fixture.log.contains("Found corrupted database connection: " + metaFile("USB2")));
        if (auto device = librarian().getDeviceForPath(drive("USB2"))) {
            EXPECT_FALSE(device->hasDatabases());
        }
    } else {
        // It opens; the damage shows when the tracks are read, and the drive leaves the library.
        ASSERT_TRUE(usb2);
        auto device = librarian().getDeviceForPath(drive("USB2"));
        ASSERT_TRUE(device);
        auto lease = usb2->getMetaDataConnection();
        ASSERT_TRUE(lease);
        // A scan of the table itself (the path index alone would not reach the damaged page).
        EXPECT_LT(libtest::column(*lease, "SELECT filename FROM Track NOT INDEXED").size(), 300u);
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported.front(), device);
        EXPECT_TRUE(
            fixture.log.contains("Found corrupted database connection: " + metaFile("USB2")));
        EXPECT_TRUE(usb2->getMetaDataPool()->isClosed());
        EXPECT_TRUE(usb2->getPerformanceDataPool()->isClosed());
        EXPECT_FALSE(librarian().getDeviceForPath(drive("USB2")));
        EXPECT_EQ(librarian().getDeviceList(), (std::vector<std::shared_ptr<Device>>{
                                                   librarian().getDeviceForPath(drive("USB1"))}));
    }
    // The damaged file is left as it was for the user to recover.
    EXPECT_EQ(fixture.dir.readFile(relativeFile), damaged);

    // USB1 keeps working, alone in the multi-database connection.
    EXPECT_EQ(trackCount(usb1), 20);
    seed(usb1, 5, 9, 100);
    EXPECT_EQ(trackCount(usb1), 25);
    auto connection = librarian().getMultipleDatabaseConnection();
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->getDatabaseCount(), 1);
    EXPECT_EQ(connection->getConnection(0)->getDatabase(), usb1);
    EXPECT_EQ(libtest::shellIntegrity(metaFile("USB1")), "ok");
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedDriveTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param ? "TrackPage" : "Header";
                         });

TEST_F(LibrarianDevicesTest, SoundDatabaseReportedWithCheckStaysRegistered)
{
    auto usb1 = librarian().getOrCreateDatabaseForDatabaseRootPath(drive("USB1"));
    ASSERT_TRUE(usb1);
    auto lease = usb1->getMetaDataConnection();
    EXPECT_EQ(librarian().handleCorruptedDatabaseConnection(*lease, true), 0);
    EXPECT_TRUE(librarian().getDeviceForPath(drive("USB1")));
    EXPECT_FALSE(usb1->getMetaDataPool()->isClosed());
}

TEST_F(LibrarianDevicesTest, FileSystemDatabaseStartsAndEndsWithoutFiles)
{
    const std::string folder = drive("internal") + "/browse";
    ASSERT_TRUE(fixture.dir.writeFile("media/internal/browse/fsm.db", "old"));
    ASSERT_TRUE(fixture.dir.writeFile("media/internal/browse/fsp.db", "old"));
    ASSERT_TRUE(fixture.dir.writeFile("media/internal/browse/m.db", "kept"));
    fixture.log.clear();
    auto fileSystem =
        Database::create(fixture.log.callback(), fixture.librarian, FileSystemDatabase, folder);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder + "/fsm.db")));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder + "/fsp.db")));
    ASSERT_TRUE(librarian().setSingleDatabase(FileSystemDatabase, fileSystem));
    seed(fileSystem, 4, 1);
    EXPECT_EQ(trackCount(fileSystem), 4);
    librarian().cleanUpFileSystemDatabase();
    EXPECT_EQ(trackCount(fileSystem), 0);
    // The code is the performance-data file's when the meta data cleared.
    EXPECT_EQ(fileSystem->clearContents(),
              fileSystem->getPerformanceDataConnection()->clearDatabase());
    ASSERT_TRUE(librarian().setSingleDatabase(FileSystemDatabase, nullptr));
    fileSystem.reset();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder + "/fsm.db")));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder + "/fsp.db")));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder + "/m.db")));
    EXPECT_FALSE(fixture.log.contains("Failed to remove"));

    // A main database keeps its files.
    auto main = librarian().getOrCreateDatabaseForDatabaseRootPath(drive("USB1"));
    seed(main, 2, 2);
    main.reset();
    librarian().removeDeviceForPath(drive("USB1"));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(metaFile("USB1"))));
}

TEST_F(LibrarianDevicesTest, ListNamesAreMadeUniqueWithinTheirType)
{
    auto database = librarian().getOrCreateDatabaseForDatabaseRootPath(drive("USB1"));
    ASSERT_TRUE(database);
    auto make = [&](int type, std::vector<std::string> path, bool unique) {
        auto list = List::create();
        const int rc = librarian().createList(type, database, path, false, list, unique);
        EXPECT_EQ(rc, Success);
        return path;
    };
    const struct
    {
        int type;
        std::vector<std::string> path;
        bool unique;
        std::vector<std::string> result;
    } steps[] = {
        {Playlist, {"X"}, true, {"X"}},
        {Playlist, {"X"}, true, {"X 2"}},
        {Playlist, {"X"}, true, {"X 3"}},
        {Crate, {"X"}, true, {"X"}},     // another type does not count
        {Playlist, {"X"}, false, {"X"}}, // found, not made again
        {Playlist, {"Folder", "X"}, true, {"Folder", "X"}},
        {Playlist, {"Folder", "X"}, true, {"Folder", "X 2"}},
    };
    for (const auto& step : steps)
        EXPECT_EQ(make(step.type, step.path, step.unique), step.result);
    auto lease = database->getMetaDataConnection();
    EXPECT_EQ(count(*lease, "SELECT COUNT(*) FROM List WHERE type = 1"),
              6); // X, X 2, X 3, Folder, Folder;X, Folder;X 2
    EXPECT_EQ(count(*lease, "SELECT COUNT(*) FROM ListHierarchy"), 2);

    std::vector<std::string> empty;
    auto list = List::create();
    EXPECT_EQ(librarian().createList(Playlist, database, empty, true, list, true),
              Librarian::kEmptyListPath);
    std::vector<std::string> path = {"A"};
    EXPECT_EQ(librarian().createList(Playlist, nullptr, path, true, list, true),
              Librarian::kNoDatabase);
    lease.reset();
    database.reset();
    EXPECT_EQ(libtest::shellIntegrity(metaFile("USB1")), "ok");
}

TEST_F(LibrarianDevicesTest, ListsAreFoundOnTheirDevice)
{
    auto database = librarian().getOrCreateDatabaseForDatabaseRootPath(drive("USB1"));
    auto device = librarian().getDeviceForPath(drive("USB1"));
    std::vector<std::string> path = {"Sets", "Friday"};
    auto made = List::create();
    ASSERT_EQ(librarian().createList(Playlist, database, path, false, made, false), Success);

    auto found = List::create();
    EXPECT_EQ(librarian().findListOnDevice(device, Playlist, path, MainDatabase, found), Success);
    EXPECT_EQ(found->id.getValue(), made->id.getValue());
    EXPECT_EQ(found->getDatabase(), database);
    EXPECT_EQ(librarian().findListOnDevice(device, Crate, path, MainDatabase, found), NoMoreRows);
    EXPECT_EQ(librarian().findListOnDevice(device, Playlist, path, SeratoDatabase, found),
              Librarian::kNoQualifyingDatabase);
    EXPECT_EQ(librarian().findListOnDevice(nullptr, Playlist, path, MainDatabase, found),
              Librarian::kNoDevice);
    List byDevice;
    EXPECT_EQ(device->getListByPath(Playlist, path, MainDatabase | SeratoDatabase, byDevice),
              Success);
    EXPECT_EQ(byDevice.id.getValue(), made->id.getValue());

    // The list remembers each drive it was found on once: a second find on USB1 adds nothing,
    // a drive with another root path adds itself; a failed find records nothing.
    ASSERT_EQ(found->getDevices().size(), 1u);
    EXPECT_EQ(found->getDevices().front().lock(), device);
    librarian().getOrCreateDatabaseForDatabaseRootPath(drive("USB2"));
    auto usb2 = librarian().getDeviceForPath(drive("USB2"));
    std::vector<std::string> other = {"Other"};
    EXPECT_EQ(librarian().findListOnDevice(usb2, Playlist, other, MainDatabase, found), NoMoreRows);
    EXPECT_EQ(found->getDevices().size(), 1u);
    auto onUsb2 = List::create();
    auto usb2Database = librarian().getOrCreateDatabaseForDatabaseRootPath(drive("USB2"));
    ASSERT_EQ(librarian().createList(Playlist, usb2Database, path, false, onUsb2, false), Success);
    EXPECT_EQ(librarian().findListOnDevice(usb2, Playlist, path, MainDatabase, found), Success);
    ASSERT_EQ(found->getDevices().size(), 2u);
    EXPECT_EQ(found->getDevices().back().lock(), usb2);
}

TEST_F(LibrarianDevicesTest, ListsMadeByTheLibrarianFollowTheirTrackCount)
{
    auto database = librarian().getOrCreateDatabaseForDatabaseRootPath(drive("USB1"));
    ASSERT_TRUE(database);
    auto tracks = seed(database, 3, 21);
    std::vector<std::string> setPath = {"Sets", "Friday"};
    std::vector<std::string> cratePath = {"Deep"};
    auto playlist = List::create();
    auto crate = List::create();
    auto unrelated = List::create();
    std::vector<std::string> unrelatedPath = {"Other"};
    ASSERT_EQ(librarian().getOrCreateList(Playlist, database, setPath, false, -1, playlist),
              Success);
    ASSERT_EQ(librarian().createList(Crate, database, cratePath, false, crate, false), Success);
    ASSERT_EQ(librarian().createList(Playlist, database, unrelatedPath, false, unrelated, false),
              Success);
    EXPECT_EQ(playlist->trackCount.getValue(), 0);
    EXPECT_FALSE(playlist->trackCount.isChanged());

    // Entries written behind the rows' backs: the stored counts change through the triggers,
    // the row objects only when they are told.
    auto lease = database->getMetaDataConnection();
    auto addEntries = [&](const std::shared_ptr<List>& list, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(lease->execute("INSERT INTO ListTrackList (listId, listType, trackId, "
                                     "trackIdInOriginDatabase, databaseUuid, trackNumber) VALUES "
                                     "(?, ?, ?, ?, ?, ?)",
                                     {list->id.getValue(), list->type.getValue(),
                                      tracks[i]->id.getValue(), tracks[i]->id.getValue(),
                                      lease->getDatabaseUuid(), static_cast<int>(i) + 1}),
                      Success);
        }
    };
    addEntries(playlist, 2);
    addEntries(crate, 3);
    addEntries(unrelated, 1);
    auto notifier = librarian().getNotifier();
    ListNotification::TrackCountChanged byId;
    byId.list = playlist->getUniversalId();
    notifier->notify(byId);
    EXPECT_EQ(playlist->trackCount.getValue(), 2);
    EXPECT_TRUE(playlist->trackCount.isChanged());
    EXPECT_EQ(crate->trackCount.getValue(), 0) << "another list's id";
    EXPECT_EQ(unrelated->trackCount.getValue(), 0);

    const struct
    {
        int type;
        std::vector<std::string> names;
        int crateCount;
    } byPath[] = {
        {Crate, {"Deep", "Sub"}, 0}, // another number of names
        {Crate, {"deep"}, 0},        // names compare byte for byte
        {Playlist, {"Deep"}, 0},     // another type
        {Crate, {"Deep"}, 3},
    };
    for (const auto& c : byPath) {
        ListNotification::TrackCountChanged notification;
        notification.byUniversalId = false;
        notification.list = ListNotification::ListPath{std::string(), c.type, c.names};
        notifier->notify(notification);
        EXPECT_EQ(crate->trackCount.getValue(), c.crateCount) << c.names.front();
    }
    // A payload that does not hold the form its flag announces names no list.
    ListNotification::TrackCountChanged malformed;
    malformed.byUniversalId = false;
    malformed.list = unrelated->getUniversalId();
    notifier->notify(malformed);
    EXPECT_EQ(unrelated->trackCount.getValue(), 0);

    // The history list of the session follows its count as well; a row that is gone is no
    // longer called.
    librarian().setCurrentDevice(librarian().getDeviceForPath(drive("USB1")));
    ASSERT_EQ(librarian().createHistoryListForCurrentSession("History"), Success);
    auto history = librarian().getCurrentSessionHistoryList();
    addEntries(history, 1);
    byId.list = history->getUniversalId();
    notifier->notify(byId);
    EXPECT_EQ(history->trackCount.getValue(), 1);
    const std::size_t handlers = notifier->handlerCount<ListNotification::TrackCountChanged>();
    unrelated.reset();
    notifier->removePendingObservers();
    EXPECT_EQ(notifier->handlerCount<ListNotification::TrackCountChanged>(), handlers - 1);
    lease.reset();
    database.reset();
    EXPECT_EQ(libtest::shellIntegrity(metaFile("USB1")), "ok");
}

TEST_F(LibrarianDevicesTest, TracksAreFoundByTheirFilePath)
{
    auto database = librarian().getOrCreateDatabaseForDatabaseRootPath(drive("USB1"));
    ASSERT_TRUE(database);
    auto tracks = seed(database, 3, 4);
    // A stored name with ":" arrives with the private-use character U+F022 in its place.
    auto special = tabletest::seedTracks(1, 5, 50).front();
    special->path.setValue("Music/live: part 1.mp3");
    {
        auto lease = database->getMetaDataConnection();
        ASSERT_EQ(special->insert(*lease), Success);
    }
    const std::string folder = database->getRootPath();
    const struct
    {
        std::string path;
        long long universalId;
    } cases[] = {
        {folder + "/" + tracks[1]->path.getValue(), tracks[1]->getUniversalId()},
        {folder + "/./" + tracks[2]->path.getValue(), tracks[2]->getUniversalId()},
        {folder + "/Music/live\xEF\x80\xA2 part 1.mp3", special->getUniversalId()},
        {folder + "/Music/absent.mp3", -1},
        {drive("USB2") + "/Music/x.mp3", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto track = librarian().getTrackByPath(c.path);
        EXPECT_EQ(track ? track->getUniversalId() : -1, c.universalId);
        if (track) {
            EXPECT_EQ(track->getDatabase(), database);
        }
    }
    EXPECT_FALSE(
        librarian().getTrackByPathInPerDeviceDatabase(folder + "/" + tracks[1]->path.getValue()));
}

TEST_F(LibrarianDevicesTest, HistoryListOfTheSessionIsMadeOnce)
{
    EXPECT_EQ(librarian().createHistoryListForCurrentSession("History 1"),
              Librarian::kNoCurrentMainDatabase);
    auto emptyDevice = librarian().createDeviceForPath(drive("USB2"), Device::Drive);
    librarian().setCurrentDevice(emptyDevice);
    EXPECT_EQ(librarian().createHistoryListForCurrentSession("History 1"),
              Librarian::kNoCurrentMainDatabase);
    EXPECT_FALSE(librarian().getCurrentSessionHistoryList());

    auto database = librarian().getOrCreateDatabaseForDatabaseRootPath(drive("USB1"));
    librarian().setCurrentDevice(librarian().getDeviceForPath(drive("USB1")));
    EXPECT_EQ(librarian().createHistoryListForCurrentSession("History 1"), Success);
    auto list = librarian().getCurrentSessionHistoryList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->type.getValue(), HistoryList);
    EXPECT_EQ(list->title.getValue(), "History 1");
    EXPECT_EQ(librarian().createHistoryListForCurrentSession("History 2"), Success);
    EXPECT_EQ(librarian().getCurrentSessionHistoryList(), list);
    auto lease = database->getMetaDataConnection();
    EXPECT_EQ(count(*lease, "SELECT COUNT(*) FROM List WHERE type = 2"), 1);
}

TEST_F(LibrarianDevicesTest, PrepareListIsCreatedOncePerDevice)
{
    NotificationLog notifications(librarian().getNotifier());
    EXPECT_FALSE(librarian().getOrCreatePrepareList(nullptr));
    EXPECT_FALSE(librarian().getOrCreatePrepareList(
        librarian().createDeviceForPath(drive("USB2"), Device::Drive)));

    librarian().getOrCreateDatabaseForDatabaseRootPath(drive("USB1"));
    auto device = librarian().getDeviceForPath(drive("USB1"));
    auto first = librarian().getOrCreatePrepareList(device);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title.getValue(), "Prepare");
    EXPECT_EQ(first->type.getValue(), PrepareList);
    auto second = librarian().getOrCreatePrepareList(device);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id.getValue(), first->id.getValue());
    // The list creation announces the new list once (a row read back from its database).
    std::lock_guard<std::mutex> guard(notifications.mutex);
    ASSERT_EQ(notifications.lists.size(), 1u);
    EXPECT_EQ(notifications.lists.front()->id.getValue(), first->id.getValue());
    EXPECT_EQ(notifications.lists.front()->type.getValue(), PrepareList);
    EXPECT_EQ(notifications.lists.front()->getDatabase(), first->getDatabase());
}

TEST_F(LibrarianDevicesTest, CopiesOfATrackAreFoundOnOtherDrives)
{
    auto usb1 = librarian().getOrCreateDatabaseForDatabaseRootPath(drive("USB1"));
    auto usb2 = librarian().getOrCreateDatabaseForDatabaseRootPath(drive("USB2"));
    auto usb3 = librarian().getOrCreateDatabaseForDatabaseRootPath(drive("USB3"));
    ASSERT_TRUE(usb1 && usb2 && usb3);
    auto originals = seed(usb1, 2, 1);
    const std::string uuid = usb1->getMetaDataConnection()->getDatabaseUuid();
    ASSERT_FALSE(uuid.empty());
    // USB2 and USB3 keep external entries for the first original; USB2 one for the second.
    auto external = [&](const std::shared_ptr<Database>& database,
                        const std::shared_ptr<Track>& original, int first) {
        auto copy = tabletest::seedTracks(1, 7, first).front();
        copy->isExternalTrack.setValue(true);
        copy->uuidOfExternalDatabase.setValue(uuid);
        copy->idTrackInExternalDatabase.setValue(original->id.getValue());
        auto lease = database->getMetaDataConnection();
        EXPECT_EQ(copy->insert(*lease), Success);
        return copy->getUniversalId();
    };
    const long long inUsb2 = external(usb2, originals[0], 100);
    const long long inUsb3 = external(usb3, originals[0], 200);
    external(usb2, originals[1], 300);

    std::vector<long long> copies = {-7};
    EXPECT_EQ(librarian().findCopiesOfTrack(*originals[0], copies), Success);
    EXPECT_EQ(copies, (std::vector<long long>{-7, inUsb2, inUsb3}));

    Track orphan;
    EXPECT_EQ(librarian().findCopiesOfTrack(orphan, copies), 12);
}
