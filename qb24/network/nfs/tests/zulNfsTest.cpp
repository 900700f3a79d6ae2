// Share requests of the file-sharing service against a root directory on its own thread: a
// blocked drive posts nothing and only keeps whether it is to be shared when the block is lifted;
// other drives reach the root directory in order, which refuses a second share of a URL or name.
#include "network/nfs/zulNfs.h"
#include "network/nfs/zulNfsRootDirectory.h"

#include <QThread>

#include <gtest/gtest.h>

namespace {

// The root directory on a thread of its own, as the service runs it.
class RootOnThread
{
public:
    RootOnThread()
    {
        m_root.moveToThread(&m_thread);
        m_thread.start();
    }
    ~RootOnThread()
    {
        m_thread.quit();
        m_thread.wait();
    }
    zulNfsRootDirectory* root() { return &m_root; }
    // Queued calls run in the order posted: a blocking one returns after every earlier one ran.
    bool mounted(const QUrl& url)
    {
        bool result = false;
        QMetaObject::invokeMethod(&m_root, "isDirectoryMounted", Qt::BlockingQueuedConnection,
                                  Q_RETURN_ARG(bool, result), Q_ARG(QUrl, url));
        return result;
    }

private:
    zulNfsRootDirectory m_root; // destroyed after the thread has stopped
    QThread m_thread;
};

// What the library does when it lifts a block: drop the entry and share the drive when wanted.
void allow(zulNfs& nfs, const QUrl& url, const QString& name, int64_t limit)
{
    if (nfs.blockedDrives().take(url))
        nfs.mountDirectory(url, name, limit);
}

} // namespace

TEST(zulNfs, BlockedDrivesPostNothingUntilTheBlockIsLifted)
{
    RootOnThread thread;
    zulNfs nfs(thread.root());
    const QUrl usb = QUrl::fromLocalFile(QStringLiteral("/media/USB"));
    const QUrl sd = QUrl::fromLocalFile(QStringLiteral("/media/SD"));

    nfs.blockedDrives().insert(usb, false);
    nfs.mountDirectory(usb, QStringLiteral("USB"), 42);
    EXPECT_TRUE(nfs.blockedDrives().value(usb));
    EXPECT_FALSE(thread.mounted(usb));
    allow(nfs, usb, QStringLiteral("USB 1"), 4294967295LL);
    EXPECT_TRUE(thread.mounted(usb));
    EXPECT_EQ(thread.root()->mounts().value(usb).name, QStringLiteral("USB 1"));
    EXPECT_EQ(thread.root()->mounts().value(usb).fileSizeLimit, 4294967295LL);

    // Mount then unmount while blocked: the flag ends false and lifting the block shares nothing.
    nfs.blockedDrives().insert(sd, false);
    nfs.mountDirectory(sd, QStringLiteral("SD"), 1);
    nfs.unmountDirectory(sd);
    EXPECT_FALSE(nfs.blockedDrives().value(sd, true));
    allow(nfs, sd, QStringLiteral("SD"), 1);
    EXPECT_FALSE(thread.mounted(sd));

    // An unmount request while blocked does not reach the root directory either.
    nfs.blockedDrives().insert(usb, true);
    nfs.unmountDirectory(usb);
    EXPECT_TRUE(thread.mounted(usb));
    EXPECT_FALSE(nfs.blockedDrives().value(usb));
    nfs.blockedDrives().clear();
    nfs.unmountDirectory(usb);
    EXPECT_FALSE(thread.mounted(usb));
}

TEST(zulNfs, RequestsReachTheRootInOrderAndKeysAreExactUrls)
{
    RootOnThread thread;
    zulNfs nfs(thread.root());
    const QUrl plain = QUrl::fromLocalFile(QStringLiteral("/media/USB"));
    const QUrl slash = QUrl::fromLocalFile(QStringLiteral("/media/USB/"));
    ASSERT_NE(plain, slash);

    nfs.blockedDrives().insert(slash, false);
    nfs.mountDirectory(plain, QStringLiteral("USB"), 9223372036854775807LL);
    nfs.mountDirectory(plain, QStringLiteral("Other"), 1);          // URL already shared
    nfs.mountDirectory(QUrl::fromLocalFile(QStringLiteral("/media/B")), QStringLiteral("USB"), 1);
    EXPECT_TRUE(thread.mounted(plain));
    EXPECT_FALSE(nfs.blockedDrives().value(slash));
    const QMap<QUrl, zulNfsRootDirectory::Mount> mounts = thread.root()->mounts();
    ASSERT_EQ(mounts.size(), 1);
    EXPECT_EQ(mounts.value(plain).name, QStringLiteral("USB"));
    EXPECT_EQ(mounts.value(plain).fileSizeLimit, 9223372036854775807LL);

    nfs.unmountDirectory(plain);
    nfs.mountDirectory(plain, QStringLiteral("Again"), 2);
    EXPECT_TRUE(thread.mounted(plain));
    EXPECT_EQ(thread.root()->mounts().value(plain).name, QStringLiteral("Again"));
}
