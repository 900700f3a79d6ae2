// Lock arbitration between the handles of one path: the level table, independence of paths and
// factories, handles that go away, a master that goes away, and mutual exclusion across threads.
#include "network/files/zulFileFactory.h"
#include "network/files/zulFileMasterLock.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using L = zulFileLock;

class FileLock : public ::testing::Test
{
protected:
    zul::refptr<zulFile> create(const char* name, zulFileFactory& f)
    {
        return f.createFile(dir.filePath(QString::fromLatin1(name)).toUtf8().constData(), 0);
    }
    zul::refptr<zulFile> create(const char* name) { return create(name, *factory); }

    qbtest::TempDir dir;
    std::shared_ptr<zulFileFactory> factory = std::make_shared<zulFileFactory>();
};

TEST_F(FileLock, LevelsOfTwoHandlesOfOnePath)
{
    // Both ways of getting a second handle share the path's master.
    zul::refptr<zulFile> first = create("db");
    const zul::refptr<zulFile> seconds[] = {first->clone(), create("db")};
    for (const zul::refptr<zulFile>& second : seconds) {
        zulFile* a = first.get();
        zulFile* b = second.get();
        const struct
        {
            zulFile* handle;
            L::Level level;
            L::LockResult result;
        } steps[] = {
            {a, L::SHARED, L::SUCCESS},   {b, L::RESERVED, L::SUCCESS}, // others hold SHARED
            {a, L::EXCLUSIVE, L::BUSY}, // others hold RESERVED; a keeps SHARED
            {b, L::EXCLUSIVE, L::BUSY}, // a still holds SHARED; no pending state
            {a, L::SHARED, L::SUCCESS}, // asking for the level held
            {a, L::RESERVED, L::BUSY},  // only one RESERVED
            {a, L::NONE, L::SUCCESS},     {b, L::EXCLUSIVE, L::SUCCESS},
            {a, L::SHARED, L::BUSY},    // others hold EXCLUSIVE
            {b, L::SHARED, L::SUCCESS}, // lowering from EXCLUSIVE
            {a, L::RESERVED, L::SUCCESS}, {b, L::EXCLUSIVE, L::BUSY},
            {a, L::NONE, L::SUCCESS},     {b, L::NONE, L::SUCCESS},
        };
        int i = 0;
        for (const auto& s : steps) {
            const L::Level before = s.handle->lockLevel();
            EXPECT_EQ(s.handle->lock(s.level), s.result) << "step " << i;
            EXPECT_EQ(s.handle->lockLevel(), s.result == L::SUCCESS ? s.level : before)
                << "step " << i;
            ++i;
        }
    }
}

TEST_F(FileLock, OtherPathsAndOtherFactoriesAreNotArbitratedTogether)
{
    zul::refptr<zulFile> a = create("db");
    ASSERT_EQ(a->lock(L::EXCLUSIVE), L::SUCCESS);
    EXPECT_EQ(create("other")->lock(L::EXCLUSIVE), L::SUCCESS);
    zulFileFactory otherFactory;
    EXPECT_EQ(create("db", otherFactory)->lock(L::EXCLUSIVE), L::SUCCESS);
    EXPECT_EQ(create("db")->lock(L::SHARED), L::BUSY);
}

TEST_F(FileLock, ADestroyedHandleLeavesTheArbitration)
{
    zul::refptr<zulFile> a = create("db");
    zul::refptr<zulFile> b = create("db");
    ASSERT_EQ(a->lock(L::EXCLUSIVE), L::SUCCESS);
    EXPECT_EQ(b->lock(L::SHARED), L::BUSY);
    a.reset();
    EXPECT_EQ(b->lock(L::EXCLUSIVE), L::SUCCESS);
}

TEST_F(FileLock, HandlesOutlivingTheFactoryAreUnlockedAndCannotLock)
{
    zul::refptr<zulFile> a = create("db");
    zul::refptr<zulFile> b = a->clone();
    ASSERT_EQ(a->lock(L::RESERVED), L::SUCCESS);
    ASSERT_EQ(b->lock(L::SHARED), L::SUCCESS);
    factory.reset();
    for (zulFile* f : {a.get(), b.get()}) {
        EXPECT_EQ(f->lockLevel(), L::NONE);
        EXPECT_EQ(f->lock(L::SHARED), L::FAILED);
        EXPECT_EQ(f->lock(L::NONE), L::FAILED);
    }
    // A clone made now has no lock handle at all.
    zul::refptr<zulFile> c = a->clone();
    EXPECT_EQ(c->lockLevel(), L::NONE);
    EXPECT_EQ(c->lock(L::SHARED), L::FAILED);
}

TEST_F(FileLock, LevelsOutsideTheScaleFail)
{
    zul::refptr<zulFile> a = create("db");
    ASSERT_EQ(a->lock(L::SHARED), L::SUCCESS);
    for (int level : {-1, 4, 100}) {
        EXPECT_EQ(a->lock(static_cast<L::Level>(level)), L::FAILED) << level;
        EXPECT_EQ(a->lockLevel(), L::SHARED) << level;
    }
}

TEST_F(FileLock, PrintedNames)
{
    const struct
    {
        int value;
        const char* level;
        const char* result;
    } names[] = {
        {-1, "zulFileLock::Level::UNKNOWN", "zulFileLock::LockResult::FAILED"},
        {0, "zulFileLock::Level::NONE", "zulFileLock::LockResult::BUSY"},
        {1, "zulFileLock::Level::SHARED", "zulFileLock::LockResult::SUCCESS"},
        {2, "zulFileLock::Level::RESERVED", "zulFileLock::LockResult::UNKNOWN"},
        {3, "zulFileLock::Level::EXCLUSIVE", "zulFileLock::LockResult::UNKNOWN"},
    };
    for (const auto& n : names) {
        EXPECT_STREQ(L::levelName(n.value), n.level);
        EXPECT_STREQ(L::resultName(n.value), n.result);
    }
}

TEST(FileMasterLock, NeedsSharedOwnership)
{
    zulFileMasterLock master;
    EXPECT_THROW(master.createLock(), std::bad_weak_ptr);
}

// Handles on several threads take EXCLUSIVE in turn: never two at once, and every turn is
// granted eventually.
TEST_F(FileLock, ExclusiveIsExclusiveAcrossThreads)
{
    constexpr int kThreads = 4;
    constexpr int kTurns = 500;
    zul::refptr<zulFile> first = create("db");
    std::vector<zul::refptr<zulFile>> handles{first};
    for (int i = 1; i < kThreads; ++i)
        handles.push_back(i % 2 ? first->clone() : create("db"));
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> turns{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            zulFile* file = handles[static_cast<std::size_t>(t)].get();
            for (int i = 0; i < kTurns; ++i) {
                while (file->lock(L::EXCLUSIVE) != L::SUCCESS)
                    std::this_thread::yield();
                if (inside.fetch_add(1) != 0)
                    overlaps.fetch_add(1);
                inside.fetch_sub(1);
                turns.fetch_add(1);
                ASSERT_EQ(file->lock(L::SHARED), L::SUCCESS);
                ASSERT_EQ(file->lock(L::NONE), L::SUCCESS);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(turns.load(), kThreads * kTurns);
}

} // namespace
