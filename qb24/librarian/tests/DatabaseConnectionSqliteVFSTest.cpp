#include "LibraryFixture.h"

#include "librarian/DatabaseConnectionSqliteVFS.h"
#include "librarian/DatabaseConnectionSqliteVFSFile.h"
#include "network/files/zulFileFactory.h"
#include "librarian/SqliteFunctions.h"
#include "network/files/zulStdFile.h"

#include "testsupport/SqliteShell.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstring>
#include <deque>
#include <sys/stat.h>

using namespace librarian;

namespace {

// A file whose lock answers are scripted (the file layer's other answers are a real file's).
class ScriptedLockFile : public zulStdFile
{
public:
    ScriptedLockFile(const std::string& path, std::deque<zulFileLock::LockResult>* script)
        : zulStdFile(path, nullptr), m_script(script)
    {}
    zulFileLock::LockResult lock(zulFileLock::Level level) override
    {
        if (m_script->empty())
            return zulFileLock::FAILED;
        const zulFileLock::LockResult result = m_script->front();
        m_script->pop_front();
        if (result == zulFileLock::SUCCESS)
            m_level = level;
        return result;
    }
    zulFileLock::Level lockLevel() override { return m_level; }

private:
    std::deque<zulFileLock::LockResult>* m_script;
    zulFileLock::Level m_level = zulFileLock::NONE;
};

class ScriptedLockFactory : public zulFileFactory
{
public:
    zul::refptr<zulFile> createFile(const char* path, unsigned) override
    {
        return zul::refptr<zulFile>(new ScriptedLockFile(path, &script));
    }
    std::deque<zulFileLock::LockResult> script;
};

class VfsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        factory = std::make_shared<zulFileFactory>();
        vfsObject = std::make_unique<DatabaseConnectionSqliteVFS>(
            log.callback(), factory, dir.filePath("tmp").toStdString());
        vfs = vfsObject->vfs();
    }

    // An sqlite3_file block of the VFS's size.
    struct Block
    {
        explicit Block(sqlite3_vfs* vfs) : bytes(static_cast<std::size_t>(vfs->szOsFile)) {}
        sqlite3_file* file() { return reinterpret_cast<sqlite3_file*>(bytes.data()); }
        std::vector<std::max_align_t> bytes;
    };

    int openFile(Block& block, const char* name, int flags, int* outFlags = nullptr)
    {
        return vfs->xOpen(vfs, name, block.file(), flags, outFlags);
    }

    qbtest::TempDir dir;
    libtest::LogCapture log;
    std::shared_ptr<zulFileFactory> factory;
    std::unique_ptr<DatabaseConnectionSqliteVFS> vfsObject;
    sqlite3_vfs* vfs = nullptr;
};

constexpr int kMainDb = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MAIN_DB;
constexpr int kTempJournal = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE |
                             SQLITE_OPEN_DELETEONCLOSE | SQLITE_OPEN_TEMP_JOURNAL;

} // namespace

TEST_F(VfsTest, RegistersUnderItsNameAndASecondOneGetsItsOwn)
{
    EXPECT_EQ(vfsObject->name(), "NetworkVirtualFilesystem");
    EXPECT_EQ(sqlite3_vfs_find("NetworkVirtualFilesystem"), vfs);
    EXPECT_NE(sqlite3_vfs_find(nullptr), vfs); // not the default
    {
        DatabaseConnectionSqliteVFS second(log.callback(), factory);
        EXPECT_EQ(second.name(), "NetworkVirtualFilesystem-2");
        EXPECT_EQ(sqlite3_vfs_find("NetworkVirtualFilesystem-2"), second.vfs());
    }
    EXPECT_EQ(sqlite3_vfs_find("NetworkVirtualFilesystem-2"), nullptr);
    EXPECT_EQ(vfs->iVersion, 1);
    EXPECT_EQ(vfs->mxPathname, 4096);
    EXPECT_EQ(DatabaseConnectionSqliteVFSFile::ioMethods()->iVersion, 1);
    EXPECT_EQ(DatabaseConnectionSqliteVFSFile::ioMethods()->xShmMap, nullptr);
}

TEST_F(VfsTest, OpenFlagsNamesAndOutputFlags)
{
    const std::string existing = dir.filePath("existing.db").toStdString();
    dir.writeFile("existing.db", QByteArray(10, 'x'));
    const std::string missing = dir.filePath("missing.db").toStdString();
    const struct
    {
        const char* what;
        std::string name;
        bool nullName;
        int flags;
        int expected;
    } cases[] = {
        {"network name with EXCLUSIVE", "net://host/share/m.db", false,
         kMainDb | SQLITE_OPEN_EXCLUSIVE, SQLITE_IOERR},
        {"exclusive on an existing file", existing, false, kMainDb | SQLITE_OPEN_EXCLUSIVE,
         SQLITE_IOERR},
        {"missing file without CREATE", missing, false, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MAIN_DB,
         SQLITE_CANTOPEN},
        {"no name, not temporary", "", true, kMainDb, SQLITE_ERROR},
        {"existing file", existing, false, kMainDb, SQLITE_OK},
        {"new file", missing, false, kMainDb, SQLITE_OK},
    };
    for (const auto& c : cases) {
        Block block(vfs);
        int outFlags = 0;
        EXPECT_EQ(openFile(block, c.nullName ? nullptr : c.name.c_str(), c.flags, &outFlags),
                  c.expected)
            << c.what;
        if (c.expected == SQLITE_OK) {
            EXPECT_EQ(outFlags, SQLITE_OPEN_READWRITE) << c.what;
            block.file()->pMethods->xClose(block.file());
        } else {
            EXPECT_EQ(block.file()->pMethods, nullptr) << c.what;
        }
    }
    EXPECT_TRUE(log.contains("Unsupported flag encountered!: 16"));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(missing)));
}

TEST_F(VfsTest, TemporaryFilesGetUniqueNamesInTheTemporaryFolderAndGoOnClose)
{
    // Files that a predictable naming would pick are left alone.
    QDir().mkpath(dir.filePath("tmp"));
    dir.writeFile("tmp/0.tmp", "foreign");
    Block a(vfs);
    Block b(vfs);
    ASSERT_EQ(openFile(a, nullptr, kTempJournal), SQLITE_OK);
    ASSERT_EQ(openFile(b, nullptr, kTempJournal), SQLITE_OK);
    const std::string pathA = DatabaseConnectionSqliteVFSFile::fromBlock(a.file())->file()->path();
    const std::string pathB = DatabaseConnectionSqliteVFSFile::fromBlock(b.file())->file()->path();
    EXPECT_NE(pathA, pathB);
    for (const std::string& path : {pathA, pathB}) {
        EXPECT_EQ(QFileInfo(QString::fromStdString(path)).absolutePath(),
                  QFileInfo(dir.filePath("tmp")).absoluteFilePath());
        EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));
    }
    const char data[] = "journal";
    EXPECT_EQ(a.file()->pMethods->xWrite(a.file(), data, sizeof data, 0), SQLITE_OK);
    a.file()->pMethods->xClose(a.file());
    b.file()->pMethods->xClose(b.file());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(pathA)));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(pathB)));
    EXPECT_EQ(dir.readFile("tmp/0.tmp"), QByteArray("foreign"));
}

TEST_F(VfsTest, ReadWriteSizeAndShortReads)
{
    Block block(vfs);
    const std::string name = dir.filePath("data.db").toStdString();
    ASSERT_EQ(openFile(block, name.c_str(), kMainDb), SQLITE_OK);
    sqlite3_file* file = block.file();
    const char text[] = "0123456789";
    ASSERT_EQ(file->pMethods->xWrite(file, text, 10, 4), SQLITE_OK);
    sqlite3_int64 size = 0;
    ASSERT_EQ(file->pMethods->xFileSize(file, &size), SQLITE_OK);
    EXPECT_EQ(size, 14);
    char buffer[8];
    ASSERT_EQ(file->pMethods->xRead(file, buffer, 4, 6), SQLITE_OK);
    EXPECT_EQ(std::string(buffer, 4), "2345");
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(file->pMethods->xRead(file, buffer, 8, 10), SQLITE_IOERR_SHORT_READ);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(std::string(buffer + 4, 4), std::string(4, '\0'));
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(file->pMethods->xRead(file, buffer, 8, 1000),
              SQLITE_IOERR_SHORT_READ); // beyond the end
    EXPECT_EQ(std::string(buffer, 8), std::string(8, '\0'));
    EXPECT_EQ(file->pMethods->xTruncate(file, 5), SQLITE_OK);
    ASSERT_EQ(file->pMethods->xFileSize(file, &size), SQLITE_OK);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(file->pMethods->xSync(file, SQLITE_SYNC_NORMAL), SQLITE_OK);
    EXPECT_EQ(file->pMethods->xSectorSize(file), 512);
    // A local file may be deleted while open (see the VFS file), so only SEQUENTIAL.
    EXPECT_EQ(file->pMethods->xDeviceCharacteristics(file), SQLITE_IOCAP_SEQUENTIAL);
    int moved = -1;
    EXPECT_EQ(file->pMethods->xFileControl(file, SQLITE_FCNTL_HAS_MOVED, &moved), SQLITE_OK);
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(file->pMethods->xFileControl(file, SQLITE_FCNTL_SIZE_HINT, nullptr), SQLITE_NOTFOUND);
    file->pMethods->xClose(file);
    EXPECT_EQ(vfs->xDelete(vfs, name.c_str(), 0), SQLITE_OK);
    EXPECT_EQ(vfs->xDelete(vfs, name.c_str(), 0), SQLITE_IOERR_DELETE_NOENT);
}

TEST_F(VfsTest, LockLevelsMapOntoTheFileLocks)
{
    const std::string name = dir.filePath("locked.db").toStdString();
    Block a(vfs);
    Block b(vfs);
    ASSERT_EQ(openFile(a, name.c_str(), kMainDb), SQLITE_OK);
    ASSERT_EQ(openFile(b, name.c_str(), kMainDb), SQLITE_OK);
    sqlite3_file* fa = a.file();
    sqlite3_file* fb = b.file();
    int reserved = -1;
    int state = -1;
    EXPECT_EQ(fa->pMethods->xLock(fa, SQLITE_LOCK_SHARED), SQLITE_OK);
    EXPECT_EQ(fa->pMethods->xCheckReservedLock(fa, &reserved), SQLITE_OK);
    EXPECT_EQ(reserved, 0);
    EXPECT_EQ(fa->pMethods->xLock(fa, SQLITE_LOCK_PENDING), SQLITE_NOTFOUND);
    EXPECT_EQ(fb->pMethods->xLock(fb, SQLITE_LOCK_RESERVED), SQLITE_OK);
    EXPECT_EQ(fb->pMethods->xCheckReservedLock(fb, &reserved), SQLITE_OK);
    EXPECT_EQ(reserved, 1);
    EXPECT_EQ(fb->pMethods->xLock(fb, SQLITE_LOCK_EXCLUSIVE), SQLITE_BUSY); // a holds SHARED
    EXPECT_EQ(fb->pMethods->xFileControl(fb, SQLITE_FCNTL_LOCKSTATE, &state), SQLITE_OK);
    EXPECT_EQ(state, SQLITE_LOCK_RESERVED);
    EXPECT_EQ(fa->pMethods->xUnlock(fa, SQLITE_LOCK_NONE), SQLITE_OK);
    EXPECT_EQ(fb->pMethods->xLock(fb, SQLITE_LOCK_EXCLUSIVE), SQLITE_OK);
    EXPECT_EQ(fb->pMethods->xFileControl(fb, SQLITE_FCNTL_LOCKSTATE, &state), SQLITE_OK);
    EXPECT_EQ(state, SQLITE_LOCK_EXCLUSIVE);
    EXPECT_EQ(fa->pMethods->xLock(fa, SQLITE_LOCK_SHARED), SQLITE_BUSY);
    EXPECT_EQ(fb->pMethods->xUnlock(fb, SQLITE_LOCK_NONE), SQLITE_OK);
    fa->pMethods->xClose(fa);
    fb->pMethods->xClose(fb);
}

TEST_F(VfsTest, LockFailuresAreBusyFourTimesThenAnIoError)
{
    auto scripted = std::make_shared<ScriptedLockFactory>();
    DatabaseConnectionSqliteVFS scriptedVfs(log.callback(), scripted,
                                            dir.filePath("tmp").toStdString());
    sqlite3_vfs* v = scriptedVfs.vfs();
    Block block(v);
    const std::string name = dir.filePath("scripted.db").toStdString();
    ASSERT_EQ(v->xOpen(v, name.c_str(), block.file(), kMainDb, nullptr), SQLITE_OK);
    sqlite3_file* file = block.file();
    using R = zulFileLock::LockResult;
    scripted->script = {R::FAILED, R::FAILED, R::SUCCESS, R::FAILED, R::FAILED, R::BUSY,
                        R::FAILED, R::FAILED, R::FAILED,  R::FAILED, R::FAILED};
    const int expected[] = {SQLITE_BUSY, SQLITE_BUSY, SQLITE_OK,   SQLITE_BUSY,
                            SQLITE_BUSY, SQLITE_BUSY, SQLITE_BUSY, SQLITE_BUSY,
                            SQLITE_BUSY, SQLITE_BUSY, SQLITE_IOERR};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(file->pMethods->xLock(file, SQLITE_LOCK_SHARED), expected[i]) << "call " << i;
    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE(log.contains("we have only had " + std::to_string(n) +
                                 " so far, so we'll say BUSY instead of FAILED "
                                 "(level:zulFileLock::Level::SHARED)"));
    EXPECT_TRUE(
        log.contains("File locking failed ( Error: zulFileLock::LockResult::FAILED, file: " + name +
                     ", requested level:zulFileLock::Level::SHARED)"));
    file->pMethods->xClose(file);
}

TEST_F(VfsTest, AccessRandomnessAndTime)
{
    const std::string name = dir.filePath("perm.db").toStdString();
    dir.writeFile("perm.db", "x");
    const struct
    {
        mode_t mode;
        int flags;
        int expected;
    } cases[] = {
        {0600, SQLITE_ACCESS_EXISTS, 1},    {0600, SQLITE_ACCESS_READWRITE, 1},
        {0400, SQLITE_ACCESS_READWRITE, 0}, {0400, SQLITE_ACCESS_READ, 1},
        {0044, SQLITE_ACCESS_READ, 0},
    };
    for (const auto& c : cases) {
        ::chmod(name.c_str(), c.mode);
        int result = -1;
        EXPECT_EQ(vfs->xAccess(vfs, name.c_str(), c.flags, &result), SQLITE_OK);
        EXPECT_EQ(result, c.expected) << std::oct << c.mode << " " << c.flags;
    }
    ::chmod(name.c_str(), 0600);
    int result = -1;
    vfs->xAccess(vfs, dir.filePath("none").toStdString().c_str(), SQLITE_ACCESS_EXISTS, &result);
    EXPECT_EQ(result, 0);

    char bytes[256];
    EXPECT_EQ(vfs->xRandomness(vfs, sizeof bytes, bytes), 0);
    for (char b : bytes)
        EXPECT_TRUE(b >= 0 && b <= 9);
    double julian = 0;
    EXPECT_EQ(vfs->xCurrentTime(vfs, &julian), SQLITE_OK);
    EXPECT_GT(julian, 2459000.0); // after 2020
    char full[16];
    EXPECT_EQ(vfs->xFullPathname(vfs, "/a/rather/long/path", sizeof full, full), SQLITE_OK);
    EXPECT_EQ(std::string(full), std::string("/a/rather/long/path").substr(0, 15));
}

TEST(VfsDatabaseTest, ConcurrentWritersOpenAndFillANewDatabase)
{
    // The first connections of a new file race to make its schema; then they take turns for the
    // write lock. Once through the file layer's VFS, once through SQLite's own file access.
    for (bool useFileLayer : {true, false}) {
        SCOPED_TRACE(useFileLayer ? "file layer" : "sqlite files");
        libtest::LibraryFixture fixture(useFileLayer);
        auto database = fixture.makeDatabase("drive/Korvel Library");
        std::vector<std::thread> writers;
        for (int w = 0; w < 4; ++w) {
            writers.emplace_back([&database, w] {
                auto connection = database->createLease(0);
                ASSERT_TRUE(connection);
                EXPECT_EQ(connection->getDatabaseUuid().size(), 36u);
                for (int i = 0; i < 25; ++i) {
                    ASSERT_EQ(connection->beginTransaction(), 0);
                    ASSERT_EQ(connection->execute("INSERT INTO Track (path) VALUES (?)",
                                                  {std::to_string(w) + "/" + std::to_string(i)}),
                              0);
                    ASSERT_EQ(connection->endTransaction(), 0);
                }
            });
        }
        for (std::thread& t : writers)
            t.join();
        for (const libtest::LogRecord& r : fixture.log.records()) {
            if (r.level >= LoggingObject::Warning &&
                r.message.find("Got BUSY result from prepare") == std::string::npos)
                ADD_FAILURE() << r.message;
        }
        auto reader = database->getMetaDataConnection();
        EXPECT_EQ(libtest::column(*reader, "SELECT COUNT(*) FROM Track"),
                  std::vector<std::string>{"100"});
        EXPECT_EQ(libtest::column(*reader, "SELECT COUNT(*) FROM Information"),
                  std::vector<std::string>{"1"});
        EXPECT_EQ(reader->checkIntegrity(), 0);
        const std::string file = reader->getDatabasePath();
        reader.reset();
        database.reset();
        EXPECT_EQ(libtest::shellIntegrity(file), "ok");
    }
}

TEST(VfsDatabaseTest, AnotherProgramsTransactionIsWaitedForNeverWrittenThrough)
{
    libtest::LibraryFixture fixture(true);
    auto database = fixture.makeDatabase("drive/Korvel Library");
    auto connection = database->getMetaDataConnection();
    ASSERT_EQ(connection->execute("INSERT INTO Track (path) VALUES ('first')", {}), 0);
    const std::string file = connection->getDatabasePath();

    qbtest::SqliteShell shell;
    ASSERT_TRUE(shell.start(QString::fromStdString(file)));
    ASSERT_EQ(shell.run("BEGIN EXCLUSIVE; CREATE TABLE ShellTable (x); "
                        "INSERT INTO ShellTable VALUES (7);"),
              "");
    // While the shell's transaction is open this program neither writes nor reads: it is told
    // the database is busy.
    setBusyHandlerCallLimit(3);
    EXPECT_NE(connection->execute("INSERT INTO Track (path) VALUES ('while held')", {}), 0);
    EXPECT_TRUE(libtest::column(*connection, "SELECT COUNT(*) FROM Track").empty());
    setBusyHandlerCallLimit(0);
    ASSERT_EQ(shell.run("COMMIT;"), "");

    EXPECT_EQ(connection->execute("INSERT INTO Track (path) VALUES ('after')", {}), 0);
    EXPECT_EQ(libtest::column(*connection, "SELECT path FROM Track ORDER BY id"),
              (std::vector<std::string>{"first", "after"}));
    EXPECT_EQ(libtest::column(*connection, "SELECT x FROM ShellTable"),
              std::vector<std::string>{"7"});
    // And the other way round: the shell waits for this program's transaction.
    ASSERT_EQ(connection->beginTransaction(), 0);
    ASSERT_EQ(connection->execute("INSERT INTO Track (path) VALUES ('open')", {}), 0);
    EXPECT_TRUE(shell.run("INSERT INTO ShellTable VALUES (8);").contains("locked"));
    ASSERT_EQ(connection->endTransaction(), 0);
    EXPECT_EQ(shell.run("INSERT INTO ShellTable VALUES (8); SELECT COUNT(*) FROM Track;"), "3");
    EXPECT_EQ(connection->checkIntegrity(), 0);
    shell.stop();
    connection.reset();
    database.reset();
    EXPECT_EQ(libtest::shellIntegrity(file), "ok");
}

TEST(VfsDatabaseTest, AnotherProgramsCommitIsSeenAndNeverRolledBack)
{
    // The journal another program deleted at its commit is never read back as a hot journal (it
    // would undo that commit). Once through the file layer's VFS, once through SQLite's own.
    for (bool useFileLayer : {true, false}) {
        SCOPED_TRACE(useFileLayer ? "file layer" : "sqlite files");
        libtest::LibraryFixture fixture(useFileLayer);
        auto database = fixture.makeDatabase("drive/Korvel Library");
        auto connection = database->getMetaDataConnection();
        ASSERT_EQ(connection->execute("INSERT INTO Track (path) VALUES ('first')", {}), 0);
        const std::string file = connection->getDatabasePath();
        qbtest::SqliteShell shell;
        ASSERT_TRUE(shell.start(QString::fromStdString(file)));
        ASSERT_EQ(shell.run("CREATE TABLE ShellTable (x); INSERT INTO ShellTable VALUES (7);"), "");
        EXPECT_EQ(libtest::column(*connection, "SELECT x FROM ShellTable"),
                  std::vector<std::string>{"7"});
        ASSERT_EQ(connection->execute("INSERT INTO Track (path) VALUES ('second')", {}), 0);
        EXPECT_EQ(shell.run("SELECT x FROM ShellTable; SELECT COUNT(*) FROM Track;"), "7\n2");
        shell.stop();
        EXPECT_EQ(libtest::shellIntegrity(file), "ok");
    }
}

TEST(VfsDatabaseTest, AConnectionKeepsItsVfsAfterTheLibrarianIsGone)
{
    libtest::LibraryFixture fixture(true);
    auto database = fixture.makeDatabase("drive/Korvel Library");
    auto lease = database->getMetaDataConnection();
    ASSERT_TRUE(lease);
    ASSERT_EQ(lease->execute("INSERT INTO Track (path) VALUES ('before')", {}), 0);
    database.reset();
    fixture.librarian.reset();
    EXPECT_EQ(lease->execute("INSERT INTO Track (path) VALUES ('after')", {}), 0);
    EXPECT_EQ(lease->checkIntegrity(), 0);
    const std::string file = lease->getDatabasePath();
    lease.reset(); // closes through the VFS, which goes with it
    EXPECT_EQ(sqlite3_vfs_find("NetworkVirtualFilesystem"), nullptr);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file + "-journal")));
    EXPECT_EQ(libtest::shellIntegrity(file), "ok");
}
