// The scoped file locker: taking and releasing a level, its exceptions, files that go away, and
// the report of an unlock that does not take.
#include "network/files/zulFileFactory.h"
#include "network/files/zulFileLocker.h"
#include "network/files/zulFileMasterLock.h"
#include "network/files/zulStdFile.h"

#include "testsupport/TempDir.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using L = zulFileLock;

class FileLocker : public ::testing::Test
{
protected:
    zul::refptr<zulFile> create(const char* name)
    {
        return factory->createFile(dir.filePath(QString::fromLatin1(name)).toUtf8().constData(), 0);
    }

    qbtest::TempDir dir;
    std::shared_ptr<zulFileFactory> factory = std::make_shared<zulFileFactory>();
};

TEST_F(FileLocker, LocksForItsLifetime)
{
    zul::refptr<zulFile> file = create("f");
    for (int level : {L::SHARED, L::RESERVED, L::EXCLUSIVE}) {
        {
            zulFileLocker locker(file, level);
            EXPECT_TRUE(locker.isLocked());
            EXPECT_EQ(file->lockLevel(), level);
        }
        EXPECT_EQ(file->lockLevel(), L::NONE) << level;
    }
    {
        zulFileLocker locker(file);
        EXPECT_EQ(file->lockLevel(), L::SHARED);
    }
    EXPECT_EQ(file->lockLevel(), L::NONE);
}

TEST_F(FileLocker, RefusalsThrowAndLeaveTheLevelsAlone)
{
    zul::refptr<zulFile> a = create("f");
    zul::refptr<zulFile> b = a->clone();
    zulFileLocker first(a, L::SHARED);
    // A second locker on a locked handle, even for another level.
    EXPECT_THROW(zulFileLocker again(a), zulFileLocker::RecursiveLockException);
    EXPECT_THROW(zulFileLocker again(a, L::EXCLUSIVE), zulFileLocker::RecursiveLockException);
    EXPECT_EQ(a->lockLevel(), L::SHARED);
    // BUSY and out-of-scale levels.
    EXPECT_THROW(zulFileLocker busy(b, L::EXCLUSIVE), zulFileLocker::LockFailException);
    EXPECT_THROW(zulFileLocker bad(b, 7), zulFileLocker::LockFailException);
    EXPECT_EQ(b->lockLevel(), L::NONE);
    EXPECT_EQ(a->lockLevel(), L::SHARED);
    // FAILED once the factory is gone.
    factory.reset();
    EXPECT_THROW(zulFileLocker failed(b), zulFileLocker::LockFailException);
}

TEST_F(FileLocker, NoFileIsARuntimeError)
{
    // A counted object that is not a file.
    class NotAFile : public zul::refcounted
    {
    };
    const zul::refptr<zul::refcounted> inputs[] = {zul::refptr<zulFile>(),
                                                   zul::refptr<zul::refcounted>(new NotAFile)};
    for (const auto& input : inputs) {
        try {
            zulFileLocker locker(input);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "No file in zulFileLocker constructor");
        }
    }
    EXPECT_THROW(zulFileLocker locker{std::shared_ptr<zulFile>()}, std::runtime_error);
}

TEST_F(FileLocker, ExceptionTexts)
{
    EXPECT_STREQ(zulFileLocker::RecursiveLockException().what(), "zulFile was already locked");
    EXPECT_STREQ(zulFileLocker::LockFailException().what(), "zulFile locking failed");
}

TEST_F(FileLocker, FileHeldByASharedPointer)
{
    const std::string path = dir.filePath("f").toStdString();
    auto master = std::make_shared<zulFileMasterLock>();
    auto file = std::make_shared<zulStdFile>(path, master->createLock());
    auto other = std::make_shared<zulStdFile>(path, master->createLock());
    {
        zulFileLocker locker(std::static_pointer_cast<zulFile>(file));
        EXPECT_EQ(file->lockLevel(), L::SHARED);
        EXPECT_EQ(other->lock(L::EXCLUSIVE), L::BUSY);
    }
    EXPECT_EQ(file->lockLevel(), L::NONE);
    EXPECT_EQ(other->lock(L::EXCLUSIVE), L::SUCCESS);
}

TEST_F(FileLocker, AFileThatIsGoneIsLeftAlone)
{
    zul::refptr<zulFile> a = create("f");
    zul::refptr<zulFile> b = a->clone();
    auto locker = std::make_unique<zulFileLocker>(b, L::EXCLUSIVE);
    b.reset();
    locker.reset();
    // b's lock left the path with b.
    EXPECT_EQ(a->lock(L::EXCLUSIVE), L::SUCCESS);
}

QStringList* g_messages = nullptr;
void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg && g_messages)
        g_messages->append(message);
}

// A file whose unlock does not take (a remote file whose other unit is gone, for instance).
class StuckFile : public zulStdFile
{
public:
    using zulStdFile::zulStdFile;
    zulFileLock::LockResult lock(zulFileLock::Level level) override
    {
        if (level != zulFileLock::NONE)
            m_level = level;
        return zulFileLock::SUCCESS;
    }
    zulFileLock::Level lockLevel() override { return m_level; }

private:
    zulFileLock::Level m_level = zulFileLock::NONE;
};

TEST_F(FileLocker, AnUnlockThatDoesNotTakeIsReported)
{
    const std::string path = dir.filePath("stuck").toStdString();
    zul::refptr<zulFile> file(new StuckFile(path, nullptr));
    QStringList messages;
    g_messages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    {
        zulFileLocker locker(file, L::RESERVED);
    }
    qInstallMessageHandler(previous);
    g_messages = nullptr;
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().startsWith("Failed to unlock file:"))
        << messages.front().toStdString();
    EXPECT_TRUE(messages.front().contains(QString::fromStdString(path)))
        << messages.front().toStdString();
}

} // namespace
