// Drives shared with other units: a drive the library holds back is not shared while held, a
// share asked for meanwhile (or one in place before) comes back when the hold ends, and
// releasing a drive ends its sharing, unless another unit started an ejection just before.
#include "DriveLibraryFixture.h"

#include "library/LibrarianController.h"
#include "library/browser/DeviceModel.h"
#include "network/nfs/zulNfs.h"
#include "network/nfs/zulNfsRootDirectory.h"

#include <QTest>

#include <gtest/gtest.h>

using librarytest::DriveLibraryFixture;

namespace {

class DriveSharingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.makeDrive("USB2");
        f.start();
        ASSERT_TRUE(f.waitForRegistered({f.drive("USB2")}));
        f.controller->setNetworkFileSystem(&nfs);
        url = QUrl::fromLocalFile(f.drive("USB2"));
    }
    void TearDown() override { f.controller->setNetworkFileSystem(nullptr); }
    // The root directory takes requests through its event queue.
    bool sharedBecomes(bool shared)
    {
        return QTest::qWaitFor([&] { return root.isDirectoryMounted(url) == shared; }, 30000);
    }

    DriveLibraryFixture f;
    zulNfsRootDirectory root;
    zulNfs nfs{&root};
    QUrl url;
};

} // namespace

TEST_F(DriveSharingTest, AHeldBackDriveIsSharedAgainOnlyWhenItWasOrWasAskedTo)
{
    struct Case
    {
        const char* name;
        bool sharedBefore;
        int holds;
        bool askedWhileHeld;
        bool sharedAfter;
    };
    const Case cases[] = {
        {"not shared", false, 1, false, false},
        {"shared, held twice", true, 2, false, true},
        {"asked for while held", false, 1, true, true},
    };
    for (const Case& c : cases) {
        root.unmountDirectory(url);
        if (c.sharedBefore) {
            root.mountDirectory(url, "USB2", 1);
            ASSERT_TRUE(root.isDirectoryMounted(url)) << c.name;
        }
        for (int i = 0; i < c.holds; ++i)
            f.controller->blockDeviceForNfs(f.drive("USB2"));
        ASSERT_TRUE(sharedBecomes(false)) << c.name;
        if (c.askedWhileHeld)
            nfs.mountDirectory(url, "USB2", 1);
        f.controller->allowDeviceForNfs(f.drive("USB2"));
        EXPECT_FALSE(nfs.blockedDrives().contains(url)) << c.name;
        EXPECT_TRUE(sharedBecomes(c.sharedAfter)) << c.name;
        if (c.sharedAfter) {
            const zulNfsRootDirectory::Mount mount = root.mounts().value(url);
            EXPECT_EQ(mount.name, "USB2") << c.name;
            EXPECT_EQ(mount.fileSizeLimit, DeviceModel::kNoFileSizeLimit) << c.name;
        }
    }
}

TEST_F(DriveSharingTest, AReleaseEndsTheSharingButNotRightAfterARemoteEjection)
{
    root.mountDirectory(url, "USB2", 1);
    qint64 age = 1999;
    f.controller->setRemoteEjectionAge([&age] { return age; });
    EXPECT_FALSE(f.controller->releaseDevice(f.drive("USB2")));
    EXPECT_TRUE(f.controller->isDeviceRegistered(f.drive("USB2")));
    EXPECT_TRUE(root.isDirectoryMounted(url));

    age = 2000;
    EXPECT_TRUE(f.controller->releaseDevice(f.drive("USB2")));
    EXPECT_FALSE(f.controller->isDeviceRegistered(f.drive("USB2")));
    EXPECT_TRUE(sharedBecomes(false));
    // A drive that was never registered releases fine.
    EXPECT_TRUE(f.controller->releaseDevice(f.drive("NEVER")));
}
