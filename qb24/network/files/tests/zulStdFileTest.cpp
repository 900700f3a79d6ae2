// Local files over QFile: open modes and positions, text mode, reads and writes seen across the
// handles of one path, clones, resizing and removal; files that are no regular files; lock levels
// seen by another SQLite program (the sqlite3 shell) and its locks seen here.
#include "network/files/zulFileFactory.h"

#include "testsupport/SqliteShell.h"
#include "testsupport/TempDir.h"

#include <QDir>
#include <QFile>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class StdFile : public ::testing::Test
{
protected:
    zul::refptr<zulFile> create(const char* name)
    {
        return factory->createFile(path(name).c_str(), 0);
    }
    std::string path(const char* name) const
    {
        return dir.filePath(QString::fromUtf8(name)).toStdString();
    }
    std::string readAll(const zul::refptr<zulFile>& file)
    {
        std::string result;
        char buffer[7];
        qint64 n;
        while ((n = file->read(buffer, sizeof buffer)) > 0)
            result.append(buffer, static_cast<std::size_t>(n));
        return result;
    }

    qbtest::TempDir dir;
    std::shared_ptr<zulFileFactory> factory = std::make_shared<zulFileFactory>();
};

TEST_F(StdFile, OpenModesSetPositionAccessAndKeepOrEmptyTheFile)
{
    const struct
    {
        const char* name;
        int mode;
        qint64 posAfterOpen;
        qint64 written; // result of writing " world"
        const char* content;
        bool readable;
        bool writable;
    } cases[] = {
        // Writing without Truncate or Append keeps the file and starts at its old end.
        {"write", zulFile::Write | zulFile::Binary, 5, 6, "hello world", false, true},
        {"write-truncate", zulFile::Write | zulFile::Truncate | zulFile::Binary, 0, 6, " world",
         false, true},
        {"append", zulFile::Append | zulFile::Binary, 5, 6, "hello world", false, true},
        {"read-write", zulFile::Read | zulFile::Write | zulFile::Binary, 5, 6, "hello world", true,
         true},
        {"read", zulFile::ReadBinary, 0, -1, "hello", true, false},
        {"read-text", zulFile::Read, 0, -1, "hello", true, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(dir.writeFile("f", "hello"));
        zul::refptr<zulFile> file = create("f");
        ASSERT_TRUE(file->open(c.mode)) << c.name;
        EXPECT_EQ(file->pos(), c.posAfterOpen) << c.name;
        EXPECT_EQ(file->isReadable(), c.readable) << c.name;
        EXPECT_EQ(file->isWritable(), c.writable) << c.name;
        EXPECT_EQ(file->write(" world", 6), c.written) << c.name;
        char byte;
        if (!c.readable) {
            EXPECT_EQ(file->read(&byte, 1), -1) << c.name;
        }
        EXPECT_EQ(file->flush(), 0) << c.name;
        file->close();
        EXPECT_EQ(dir.readFile("f"), QByteArray(c.content)) << c.name;
        EXPECT_FALSE(file->isReadable()) << c.name;
        EXPECT_FALSE(file->isWritable()) << c.name;
    }
}

TEST_F(StdFile, TextModeTranslatesLineEndsAndBinaryDoesNot)
{
    ASSERT_TRUE(dir.writeFile("t", "a\r\nb\r\n"));
    zul::refptr<zulFile> file = create("t");
    ASSERT_TRUE(file->open(zulFile::Read));
    EXPECT_EQ(readAll(file), "a\nb\n");
    file->close();
    ASSERT_TRUE(file->open(zulFile::ReadBinary));
    EXPECT_EQ(readAll(file), "a\r\nb\r\n");
}

TEST_F(StdFile, ReadSeekAndEndOfFile)
{
    ASSERT_TRUE(dir.writeFile("f", "0123456789"));
    zul::refptr<zulFile> file = create("f");
    char buffer[16] = {};
    // A closed handle neither reads nor seeks.
    EXPECT_EQ(file->read(buffer, 4), -1);
    EXPECT_FALSE(file->seek(2));
    EXPECT_EQ(file->size(), 10);

    ASSERT_TRUE(file->open(zulFile::ReadBinary));
    EXPECT_EQ(file->read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(file->pos(), 4);
    EXPECT_FALSE(file->atEnd());
    ASSERT_TRUE(file->seek(8));
    EXPECT_EQ(file->read(buffer, 16), 2);
    EXPECT_TRUE(file->atEnd());
    EXPECT_EQ(file->read(buffer, 16), 0);
    EXPECT_EQ(file->blockSize(), 512);
    file->close();
    EXPECT_EQ(file->read(buffer, 4), -1);

    // A handle may be opened again after closing.
    ASSERT_TRUE(file->open(zulFile::ReadBinary));
    EXPECT_EQ(readAll(file), "0123456789");

    zul::refptr<zulFile> missing = create("missing");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->open(zulFile::ReadBinary));
    EXPECT_EQ(zulFile::fileName(file), "f");
}

TEST_F(StdFile, AReaderSeesWhatAnotherHandleWroteAfterItRead)
{
    ASSERT_TRUE(dir.writeFile("a.db", "0123456789"));
    zul::refptr<zulFile> writer = create("a.db");
    zul::refptr<zulFile> reader = create("a.db");
    ASSERT_TRUE(writer->open(zulFile::Read | zulFile::Write | zulFile::Binary));
    ASSERT_TRUE(reader->open(zulFile::ReadBinary));
    char buffer[4] = {};
    ASSERT_EQ(reader->read(buffer, 2), 2);
    ASSERT_TRUE(writer->seek(3));
    ASSERT_EQ(writer->write("XY", 2), 2);
    ASSERT_EQ(writer->sync(), 0);
    // Forward and backward seeks both read the bytes on disk, not bytes read ahead earlier.
    ASSERT_TRUE(reader->seek(3));
    ASSERT_EQ(reader->read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "XY5");
    ASSERT_TRUE(reader->seek(1));
    ASSERT_EQ(reader->read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "12XY");

    EXPECT_TRUE(writer->resize(4));
    EXPECT_EQ(reader->size(), 4);
    EXPECT_TRUE(writer->resize(6));
    EXPECT_EQ(dir.readFile("a.db"), QByteArray("012X\0\0", 6));
}

TEST_F(StdFile, CloneIsAClosedHandleOnTheSamePath)
{
    ASSERT_TRUE(dir.writeFile("f", "abc"));
    zul::refptr<zulFile> file = create("f");
    ASSERT_TRUE(file->open(zulFile::ReadBinary));
    ASSERT_EQ(file->lock(zulFileLock::SHARED), zulFileLock::SUCCESS);
    zul::refptr<zulFile> copy = file->clone();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), file.get());
    EXPECT_STREQ(copy->path(), file->path());
    EXPECT_FALSE(copy->isReadable());
    EXPECT_EQ(copy->lockLevel(), zulFileLock::NONE);
    ASSERT_TRUE(copy->open(zulFile::ReadBinary));
    EXPECT_EQ(readAll(copy), "abc");
}

TEST_F(StdFile, RemoveClosesAndDeletes)
{
    ASSERT_TRUE(dir.writeFile("f", "abc"));
    zul::refptr<zulFile> file = create("f");
    ASSERT_TRUE(file->open(zulFile::Read | zulFile::Write | zulFile::Binary));
    EXPECT_EQ(file->remove(), 0);
    EXPECT_FALSE(file->isWritable());
    EXPECT_FALSE(QFile::exists(dir.filePath("f")));
    EXPECT_EQ(file->remove(), -1);
}

TEST_F(StdFile, PathsAreUtf8)
{
    const char* name = "B\xc3\xa4r \xe2\x99\xab.flac";
    zul::refptr<zulFile> file = create(name);
    ASSERT_TRUE(file->open(zulFile::Write | zulFile::Binary));
    ASSERT_EQ(file->write("xyz", 3), 3);
    file->close();
    EXPECT_EQ(dir.readFile(QString::fromUtf8(name)), QByteArray("xyz"));
    EXPECT_EQ(zulFile::fileName(file), name);
}

TEST_F(StdFile, OnlyRegularFilesOpenAndNothingBlocks)
{
    // A FIFO without a writer would block an ordinary open for reading until one comes.
    const std::string fifo = path("track.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("folder.flac"))));
    ASSERT_TRUE(dir.writeFile("regular.flac", "data"));
    const struct
    {
        std::string path;
        int mode;
        bool opens;
    } cases[] = {
        {fifo, zulFile::ReadBinary, false},
        {fifo, zulFile::Read | zulFile::Write | zulFile::Binary, false},
        {path("folder.flac"), zulFile::ReadBinary, false},
        {"/dev/zero", zulFile::ReadBinary, false},
        {path("regular.flac"), zulFile::ReadBinary, true},
        {path("regular.flac"), zulFile::Read | zulFile::Write | zulFile::Binary, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " mode " + std::to_string(c.mode));
        zul::refptr<zulFile> file = factory->createFile(c.path.c_str(), 0);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(file->open(c.mode), c.opens);
        EXPECT_LT(clock.elapsed(), 5000);
        if (c.opens) {
            // The descriptor reads as usual (blocking again).
            ASSERT_TRUE(file->seek(0));
            char buffer[8];
            EXPECT_EQ(file->read(buffer, sizeof buffer), 4);
        }
    }
}

// A database file made by the shell, with one table and row.
class SystemLocks : public StdFile
{
protected:
    void SetUp() override
    {
        database = path("m.db");
        qbtest::SqliteShell maker;
        ASSERT_TRUE(maker.start(QString::fromStdString(database)));
        ASSERT_EQ(maker.run("CREATE TABLE t(x); INSERT INTO t VALUES (1);"), "");
        maker.stop();
        file = factory->createFile(database.c_str(), 0);
        ASSERT_TRUE(file->open(zulFile::Read | zulFile::Write | zulFile::Binary));
        ASSERT_TRUE(shell.start(QString::fromStdString(database)));
    }
    std::string database;
    zul::refptr<zulFile> file;
    qbtest::SqliteShell shell;
};

TEST_F(SystemLocks, TheShellsLocksAreSeenHere)
{
    const zulFileLock::LockResult ok = zulFileLock::SUCCESS;
    const zulFileLock::LockResult busy = zulFileLock::BUSY;
    const struct
    {
        const char* name;
        const char* hold; // SQL that leaves the shell holding a lock level
        zulFileLock::LockResult shared, reserved, exclusive;
        bool reservedHeld;
    } cases[] = {
        {"shared", "BEGIN; SELECT count(*) FROM t;", ok, ok, busy, false},
        {"reserved", "BEGIN IMMEDIATE;", ok, busy, busy, true},
        {"exclusive", "BEGIN EXCLUSIVE;", busy, busy, busy, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(shell.run(c.hold).contains("Error"));
        EXPECT_EQ(file->isReservedLockHeld(), c.reservedHeld);
        EXPECT_EQ(file->lock(zulFileLock::SHARED), c.shared);
        if (c.shared == ok) {
            EXPECT_EQ(file->lock(zulFileLock::RESERVED), c.reserved);
            if (c.reserved == ok) {
                EXPECT_EQ(file->lock(zulFileLock::EXCLUSIVE), c.exclusive);
                // A refused level keeps the one before it.
                EXPECT_EQ(file->lockLevel(), zulFileLock::RESERVED);
            }
        }
        EXPECT_EQ(file->lock(zulFileLock::NONE), ok);
        ASSERT_EQ(shell.run("COMMIT;"), "");
        // Once the shell is done, every level is had.
        EXPECT_FALSE(file->isReservedLockHeld());
        EXPECT_EQ(file->lock(zulFileLock::SHARED), ok);
        EXPECT_EQ(file->lock(zulFileLock::RESERVED), ok);
        EXPECT_EQ(file->lock(zulFileLock::EXCLUSIVE), ok);
        EXPECT_EQ(file->lock(zulFileLock::NONE), ok);
    }
}

TEST_F(SystemLocks, TheShellWaitsForTheLocksHeldHere)
{
    const struct
    {
        zulFileLock::Level level;
        bool shellReads, shellReserves, shellWritesAlone;
    } cases[] = {
        {zulFileLock::SHARED, true, true, false},
        {zulFileLock::RESERVED, true, false, false},
        {zulFileLock::EXCLUSIVE, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(zulFileLock::levelName(c.level));
        for (zulFileLock::Level step = zulFileLock::SHARED; step <= c.level;
             step = zulFileLock::Level(step + 1))
            ASSERT_EQ(file->lock(step), zulFileLock::SUCCESS);
        EXPECT_EQ(shell.run("SELECT count(*) FROM t;") == "1", c.shellReads);
        const QString reserve = shell.run("BEGIN IMMEDIATE;");
        EXPECT_EQ(!reserve.contains("locked"), c.shellReserves) << reserve.toStdString();
        shell.run("ROLLBACK;");
        const QString exclusive = shell.run("BEGIN EXCLUSIVE;");
        EXPECT_EQ(!exclusive.contains("locked"), c.shellWritesAlone) << exclusive.toStdString();
        shell.run("ROLLBACK;");
        ASSERT_EQ(file->lock(zulFileLock::NONE), zulFileLock::SUCCESS);
        // Released: the shell writes.
        EXPECT_EQ(shell.run("BEGIN EXCLUSIVE; INSERT INTO t VALUES (2); COMMIT;"), "");
        EXPECT_EQ(shell.run("DELETE FROM t WHERE x = 2;"), "");
    }
}

TEST_F(SystemLocks, HandlesOfThisProgramKeepTheirLocksWhenAnotherCloses)
{
    // Locks belong to the open file, not to the program: closing a second handle on the path
    // does not drop the first one's lock.
    ASSERT_EQ(file->lock(zulFileLock::SHARED), zulFileLock::SUCCESS);
    ASSERT_EQ(file->lock(zulFileLock::RESERVED), zulFileLock::SUCCESS);
    {
        zul::refptr<zulFile> other = factory->createFile(database.c_str(), 0);
        ASSERT_TRUE(other->open(zulFile::ReadBinary));
        EXPECT_EQ(other->lock(zulFileLock::SHARED), zulFileLock::SUCCESS);
        EXPECT_EQ(other->lock(zulFileLock::RESERVED), zulFileLock::BUSY);
        other->close();
    }
    EXPECT_TRUE(shell.run("BEGIN IMMEDIATE;").contains("locked"));
    shell.run("ROLLBACK;");
}

} // namespace
