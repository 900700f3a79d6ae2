// The update check's description file: read whole when it is a regular file of at most 1 MiB,
// empty otherwise; read on the thread pool and delivered to the updater, which takes a non-empty
// text as the description and ignores an empty one.
#include "network/services/zulAutoUpdater.h"

#include "testsupport/TempDir.h"

#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sys/stat.h>

using qbtest::TempDir;

TEST(zulAutoUpdater, ReadsOnlyARegularFileOfAtMostOneMebibyte)
{
    TempDir dir;
    QByteArray binary("<updates>\0\xff\xfe\r\n</updates>", 25);
    ASSERT_TRUE(dir.writeFile(QStringLiteral("version"), binary));
    ASSERT_TRUE(dir.writeFile(QStringLiteral("empty"), QByteArray()));
    ASSERT_TRUE(dir.writeFile(QStringLiteral("limit"),
                              QByteArray(static_cast<int>(zulAutoUpdater::kMaxDescriptionSize), 'x')));
    ASSERT_TRUE(dir.writeFile(QStringLiteral("over"),
                              QByteArray(static_cast<int>(zulAutoUpdater::kMaxDescriptionSize) + 1, 'x')));
    ASSERT_EQ(mkfifo(dir.filePath(QStringLiteral("pipe")).toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(dir.writeFile(QStringLiteral("locked"), QByteArray("x")));
    QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFileDevice::WriteOwner);
    const bool runsAsRoot = geteuid() == 0;

    struct Case
    {
        const char* name;
        QString path;
        int size;
    };
    const Case cases[] = {
        {"bytes as they are", dir.filePath(QStringLiteral("version")), binary.size()},
        {"empty file", dir.filePath(QStringLiteral("empty")), 0},
        {"missing file", dir.filePath(QStringLiteral("none")), 0},
        {"folder", dir.path(), 0},
        {"pipe, which would block", dir.filePath(QStringLiteral("pipe")), 0},
        {"device node", QStringLiteral("/dev/zero"), 0},
        {"1 MiB", dir.filePath(QStringLiteral("limit")), 1024 * 1024},
        {"over 1 MiB", dir.filePath(QStringLiteral("over")), 0},
        {"unreadable", dir.filePath(QStringLiteral("locked")), runsAsRoot ? 1 : 0},
    };
    zulAutoUpdater updater;
    for (const Case& c : cases)
        EXPECT_EQ(updater.readXMLFromFile(c.path).size(), c.size) << c.name;
    EXPECT_EQ(updater.readXMLFromFile(dir.filePath(QStringLiteral("version"))), binary);
}

TEST(zulAutoUpdater, FileChecksDeliverTheirTextOnTheUpdatersThread)
{
    TempDir dir;
    ASSERT_TRUE(dir.writeFile(QStringLiteral("a"), QByteArray("<a/>")));
    ASSERT_TRUE(dir.writeFile(QStringLiteral("empty"), QByteArray()));
    zulAutoUpdater updater;

    updater.checkForUpdates(dir.filePath(QStringLiteral("a")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updater.lastDescription().isEmpty(); }, 20000));
    EXPECT_EQ(updater.lastDescription(), QByteArray("<a/>"));

    // An empty or missing file and an empty path leave the last description as it was.
    updater.checkForUpdates(dir.filePath(QStringLiteral("empty")));
    updater.checkForUpdates(dir.filePath(QStringLiteral("none")));
    updater.checkForUpdates(QString());
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(updater.lastDescription(), QByteArray("<a/>"));

    // An updater gone before its read ends gets nothing; the live one gets its own bytes.
    ASSERT_TRUE(dir.writeFile(QStringLiteral("b"), QByteArray("<b/>")));
    {
        zulAutoUpdater shortLived;
        shortLived.checkForUpdates(dir.filePath(QStringLiteral("a")));
    }
    updater.checkForUpdates(dir.filePath(QStringLiteral("b")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return updater.lastDescription() == "<b/>"; }, 20000));
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(20000));
    QCoreApplication::processEvents();
}
