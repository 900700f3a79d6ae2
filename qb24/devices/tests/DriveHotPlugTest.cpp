// The drive hot plugger over drive folders of a data root: folders present at start and those
// that come and go later are announced to the observers, registered and found by path; the
// display-name rule, unsupported file systems, ejection and the observer list.
#include "devices/zulDeviceHotPlugger.h"
#include "devices/zulDeviceHotPluggerPrivate.h"
#include "platform/PlatformPaths.h"
#include "statemap/base/refptr.h"
#include "testsupport/TempDir.h"

#include "HotPlugTestSupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QStorageInfo>

#include <gtest/gtest.h>

namespace {

using hotplugtest::HotPlugRecorder;

class DriveHotPlugTest : public hotplugtest::DriveFixture
{
protected:
    QString drive(const QString& name) const { return media + QLatin1Char('/') + name; }
    void makeDrive(const QString& name) const { QDir().mkpath(drive(name)); }
    void start()
    {
        plugger->privatePart()->useDriveFolders(media, {QStringLiteral("wm55-internal")});
    }
    // The paths announced with that type, sorted.
    QStringList announcedSorted(int type) const
    {
        QStringList paths = announced(type);
        paths.sort();
        return paths;
    }
};

TEST(DriveDisplayNameTest, LabelSlotAndNumbering)
{
    struct Case
    {
        QString label;
        QString slot;
        QStringList taken;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"MUSIC", "USB 1", {}, "MUSIC (USB 1)"},
        {"MUSIC", "USB 1", {"MUSIC (USB 1)"}, "MUSIC 2 (USB 1)"},
        {"MUSIC", "USB 1", {"MUSIC (USB 1)", "MUSIC 2 (USB 1)"}, "MUSIC 3 (USB 1)"},
        {"MUSIC", "", {"MUSIC"}, "MUSIC 2"},
        {"  MUSIC \t", "", {}, "MUSIC"},
        {"   ", "SD", {}, "NO NAME (SD)"},
        {"", "", {"NO NAME"}, "NO NAME 2"},
        // Names are compared exactly: another slot or letter case is no clash.
        {"MUSIC", "USB 2", {"MUSIC (USB 1)", "music (USB 2)"}, "MUSIC (USB 2)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zulDeviceHotPluggerPrivate::chooseDisplayName(c.label, c.slot, c.taken),
                  c.expected)
            << c.label.toStdString() << " / " << c.slot.toStdString();
    }
}

TEST(DriveFileSystemTest, TypeNamesMapExactly)
{
    EXPECT_EQ(zulDeviceHotPlugger::fileSystemTypeFlag("fat"), 1);
    EXPECT_EQ(zulDeviceHotPlugger::fileSystemTypeFlag("vfat"), 2);
    EXPECT_EQ(zulDeviceHotPlugger::fileSystemTypeFlag("exfat"), 4);
    EXPECT_EQ(zulDeviceHotPlugger::fileSystemTypeFlag("ntfs"), 8);
    EXPECT_EQ(zulDeviceHotPlugger::fileSystemTypeFlag("VFAT"), 0);
    EXPECT_EQ(zulDeviceHotPlugger::fileSystemTypeFlag("ext4"), 0);
}

TEST_F(DriveHotPlugTest, FoldersPresentAtStartAreAnnouncedAndFoundByPath)
{
    makeDrive("MUSIC");
    makeDrive("MUSIC 2");
    makeDrive("SDCARD");
    makeDrive("wm55-internal");
    ASSERT_TRUE(root.writeFile("media/notes.txt", "not a drive"));
    plugger->setSlotTypeResolver([](const QString& nativePath) {
        return nativePath.endsWith(QLatin1String("SDCARD")) ? int(zulDeviceHotPlugger::SD) : 0;
    });
    plugger->setSlotLabelResolver([](const QString& nativePath) {
        return nativePath.endsWith(QLatin1String("SDCARD")) ? QStringLiteral("SD") : QString();
    });
    start();
    ASSERT_TRUE(observer.waitFor(3));

    const QStringList expected{drive("MUSIC"), drive("MUSIC 2"), drive("SDCARD")};
    EXPECT_EQ(announcedSorted(zulDeviceHotPluggerObserver::StorageDeviceAdded), expected);
    EXPECT_EQ(plugger->mountedDrivePaths(), expected);

    const auto music = plugger->deviceForPath(drive("MUSIC") + "/Tracks/a.mp3");
    ASSERT_TRUE(music);
    EXPECT_EQ(music->displayName, "MUSIC");
    // Only the first two components count: "MUSIC 2" never matches "MUSIC".
    const auto music2 = plugger->deviceForPath(drive("MUSIC 2") + "/a.mp3");
    ASSERT_TRUE(music2);
    EXPECT_EQ(music2->displayName, "MUSIC 2");
    EXPECT_EQ(plugger->deviceForPath(drive("MUSIC")), music);
    // The unit's form of the path, and the same without the leading slash, find the same drive.
    EXPECT_EQ(plugger->deviceForPath("/media/MUSIC/a.mp3"), music);
    EXPECT_EQ(plugger->deviceForPath("media/MUSIC/a.mp3"), music);
    EXPECT_FALSE(plugger->deviceForPath(media));
    EXPECT_FALSE(plugger->deviceForPath(QString()));
    EXPECT_FALSE(plugger->deviceForPath(drive("wm55-internal") + "/x.mp3"));
    EXPECT_FALSE(plugger->deviceForPath(drive("OTHER") + "/x.mp3"));

    const auto card = plugger->deviceForPath(drive("SDCARD") + "/x.wav");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->displayName, "SDCARD (SD)");
    EXPECT_EQ(plugger->deviceTypeForPath(drive("SDCARD") + "/x.wav"), zulDeviceHotPlugger::SD);
    EXPECT_EQ(plugger->deviceTypeForPath(drive("MUSIC") + "/x.wav"), zulDeviceHotPlugger::Unknown);
    EXPECT_EQ(plugger->slotLabelForDevice(music), QString());
    EXPECT_EQ(plugger->fileSystemTypeForPath(drive("MUSIC") + "/x.wav"),
              zulDeviceHotPlugger::fileSystemTypeFlag(
                  QString::fromUtf8(QStorageInfo(drive("MUSIC")).fileSystemType())));
    EXPECT_EQ(plugger->fileSystemTypeForPath(drive("OTHER") + "/x.wav"), 0);
}

TEST_F(DriveHotPlugTest, DrivesPluggedAndPulledLaterAreAnnounced)
{
    start();
    makeDrive("LATER");
    ASSERT_TRUE(observer.waitFor(1));
    EXPECT_EQ(announcedSorted(zulDeviceHotPluggerObserver::StorageDeviceAdded),
              QStringList{drive("LATER")});
    ASSERT_TRUE(plugger->deviceForPath(drive("LATER") + "/a.flac"));

    ASSERT_TRUE(QDir(drive("LATER")).removeRecursively());
    ASSERT_TRUE(observer.waitFor(2));
    EXPECT_EQ(announcedSorted(zulDeviceHotPluggerObserver::StorageDeviceRemoved),
              QStringList{drive("LATER")});
    EXPECT_FALSE(plugger->deviceForPath(drive("LATER") + "/a.flac"));
    EXPECT_TRUE(plugger->mountedDrivePaths().isEmpty());
    EXPECT_TRUE(observer.ejectionFailures.isEmpty());
}

TEST_F(DriveHotPlugTest, EjectedDriveIsAnnouncedGoneAndNotTakenAgainWhileItStays)
{
    makeDrive("STICK");
    start();
    ASSERT_TRUE(observer.waitFor(1));
    const auto stick = plugger->deviceForPath(drive("STICK"));
    ASSERT_TRUE(stick);

    EXPECT_TRUE(plugger->privatePart()->unmountAndUnRegisterDevice(stick));
    EXPECT_EQ(announcedSorted(zulDeviceHotPluggerObserver::StorageDeviceRemoved),
              QStringList{drive("STICK")});
    EXPECT_TRUE(plugger->mountedDrivePaths().isEmpty());
    EXPECT_FALSE(plugger->deviceForPath(drive("STICK")));

    // Another drive arriving makes the mount root change; the ejected one stays out.
    makeDrive("OTHER");
    ASSERT_TRUE(observer.waitFor(3));
    EXPECT_EQ(announcedSorted(zulDeviceHotPluggerObserver::StorageDeviceAdded),
              (QStringList{drive("OTHER"), drive("STICK")}));
    EXPECT_EQ(plugger->mountedDrivePaths(), QStringList{drive("OTHER")});

    EXPECT_FALSE(plugger->privatePart()->unmountAndUnRegisterDevice(nullptr));
}

TEST_F(DriveHotPlugTest, UnsupportedFileSystemIsReportedOnceAndNotRegistered)
{
    const QString type = QString::fromUtf8(QStorageInfo(media).fileSystemType());
    ASSERT_NE(type, "vfat");
    ASSERT_NE(type, "exfat");
    plugger->setSupportedFileSystems(zulDeviceHotPlugger::FAT32 | zulDeviceHotPlugger::ExFat);
    makeDrive("NTFSDISK");
    start();
    ASSERT_TRUE(observer.waitFor(1));
    EXPECT_EQ(observer.unsupported, QStringList{"NTFSDISK"});
    EXPECT_TRUE(observer.records.empty());
    EXPECT_TRUE(plugger->mountedDrivePaths().isEmpty());
    EXPECT_FALSE(plugger->deviceForPath(drive("NTFSDISK") + "/a.mp3"));

    makeDrive("SECOND");
    ASSERT_TRUE(observer.waitFor(2));
    EXPECT_EQ(observer.unsupported, (QStringList{"NTFSDISK", "SECOND"}));
}

TEST_F(DriveHotPlugTest, ObserverListAndEjectionRequests)
{
    EXPECT_FALSE(plugger->addObserver(&observer));
    HotPlugRecorder second;
    // One refusal makes the answer false, and every observer is still asked.
    observer.allowEjection = false;
    ASSERT_TRUE(plugger->addObserver(&second));
    EXPECT_FALSE(plugger->notifyObserversDeviceEjectionRequested(drive("X")));
    EXPECT_EQ(observer.ejectionRequests, QStringList{drive("X")});
    EXPECT_EQ(second.ejectionRequests, QStringList{drive("X")});

    plugger->removeObserver(&second);
    plugger->removeObserver(&observer);
    EXPECT_TRUE(plugger->notifyObserversDeviceEjectionRequested(drive("X")));
    plugger->notifyObserversStorageDeviceAdded(drive("X"));
    EXPECT_TRUE(observer.records.empty());
    EXPECT_TRUE(plugger->addObserver(&observer));
    plugger->notifyObserversStorageDeviceAdded(drive("X"));
    EXPECT_EQ(announcedSorted(zulDeviceHotPluggerObserver::StorageDeviceAdded),
              QStringList{drive("X")});
}

} // namespace
