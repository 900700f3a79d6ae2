// The file factory: handles for existing and missing paths, access checks by the owner's
// permission bits, removal, and files asked for as cached.
#include "network/files/zulFileFactory.h"

#include "testsupport/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(FileFactory, AccessFollowsTheOwnerPermissionBits)
{
    qbtest::TempDir dir;
    ASSERT_TRUE(dir.writeFile("a.db", "x"));
    zulFileFactory factory;
    const std::string path = dir.filePath("a.db").toStdString();
    const struct
    {
        mode_t mode;
        bool exists, read, readWrite;
    } cases[] = {
        {0600, true, true, true},   {0400, true, true, false},
        {0044, true, false, false}, // readable by others only
        {0200, true, false, false}, {0000, true, false, false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        EXPECT_EQ(factory.access(path.c_str(), zulFileFactory::AccessExists), c.exists)
            << std::oct << c.mode;
        EXPECT_EQ(factory.access(path.c_str(), zulFileFactory::AccessRead), c.read)
            << std::oct << c.mode;
        EXPECT_EQ(factory.access(path.c_str(), zulFileFactory::AccessReadWrite), c.readWrite)
            << std::oct << c.mode;
        EXPECT_FALSE(factory.access(path.c_str(), static_cast<zulFileFactory::AccessKind>(3)))
            << std::oct << c.mode;
    }
    ::chmod(path.c_str(), 0600);
    const std::string missing = dir.filePath("missing").toStdString();
    for (auto kind : {zulFileFactory::AccessExists, zulFileFactory::AccessRead,
                      zulFileFactory::AccessReadWrite}) {
        EXPECT_FALSE(factory.access(missing.c_str(), kind));
        EXPECT_FALSE(factory.access(nullptr, kind));
    }
}

TEST(FileFactory, MissingFilesGetHandlesThatOpenOnlyToCreate)
{
    qbtest::TempDir dir;
    auto factory = std::make_shared<zulFileFactory>();
    const std::string path = dir.filePath("new.db").toStdString();
    zul::refptr<zulFile> file = factory->createFile(path.c_str());
    ASSERT_TRUE(file);
    EXPECT_STREQ(file->path(), path.c_str());
    EXPECT_FALSE(file->open(zulFile::ReadBinary));
    EXPECT_FALSE(factory->access(path.c_str(), zulFileFactory::AccessExists));
    ASSERT_TRUE(file->open(zulFile::Read | zulFile::Write | zulFile::Binary));
    EXPECT_EQ(file->size(), 0);
    EXPECT_TRUE(factory->access(path.c_str(), zulFileFactory::AccessExists));
}

TEST(FileFactory, RemoveFile)
{
    qbtest::TempDir dir;
    ASSERT_TRUE(dir.writeFile("a", "x"));
    auto factory = std::make_shared<zulFileFactory>();
    zul::refptr<zulFile> file = factory->createFile(dir.filePath("a").toUtf8().constData());
    EXPECT_EQ(factory->removeFile(file), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("a")));
    EXPECT_EQ(factory->removeFile(file), -1);
    EXPECT_EQ(factory->removeFile(zul::refptr<zulFile>()), -1);
}

TEST(FileFactory, CachedFilesAreServedFromTheirSourceWithoutAFileCache)
{
    qbtest::TempDir dir;
    ASSERT_TRUE(dir.writeFile("a", "abc"));
    const std::string path = dir.filePath("a").toStdString();
    for (bool caching : {false, true}) {
        auto factory = std::make_shared<zulFileFactory>(caching);
        zul::refptr<zulFile> file = factory->createFile(path.c_str(), zulFileFactory::CreateCached);
        ASSERT_TRUE(file);
        EXPECT_STREQ(file->path(), path.c_str());
        ASSERT_TRUE(file->open(zulFile::ReadBinary));
        char buffer[3];
        EXPECT_EQ(file->read(buffer, 3), 3);
        EXPECT_EQ(factory->makeCached(file, true), file);
    }
}

} // namespace
