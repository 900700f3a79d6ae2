// Drives under the data root's "/media" are found by the hot plugger and registered with the
// library: the "Korvel Library" is created on the first start and found again on the next one,
// drives plugged and pulled later come and go, and a drive whose library cannot be opened is
// reported and left out (its files untouched).
#include "DriveLibraryFixture.h"

#include "librarian/Database.h"
#include "library/LibrarianController.h"

#include "testsupport/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using librarytest::DriveLibraryFixture;

namespace {

QString libraryFolder(const DriveLibraryFixture& f, const QString& drive)
{
    return f.drive(drive) + QStringLiteral("/Korvel Library");
}

} // namespace

TEST(DriveRegistrationTest, FirstStartCreatesTheLibraryAndTheNextStartFindsIt)
{
    DriveLibraryFixture f;
    f.makeDrive("DEMO");
    f.makeDrive("USB2");
    f.makeDrive("wm55-internal");
    f.start();
    ASSERT_TRUE(f.waitForRegistered({f.drive("DEMO"), f.drive("USB2")}));

    EXPECT_TRUE(f.controller->isDeviceRegistered(f.drive("DEMO")));
    EXPECT_TRUE(f.controller->isDeviceRegistered(f.drive("USB2")));
    EXPECT_FALSE(f.controller->isDeviceRegistered(f.drive("wm55-internal")));
    EXPECT_FALSE(f.controller->isDeviceRegistered(f.drive("DEMO") + "/"));
    QStringList devices = f.controller->getDeviceList();
    devices.sort();
    EXPECT_EQ(devices, (QStringList{f.drive("DEMO"), f.drive("USB2")}));
    EXPECT_EQ(f.controller->mountedDrivePaths(), (QStringList{f.drive("DEMO"), f.drive("USB2")}));
    for (const char* file : {"m.db", "p.db", "sm.db", "sp.db", "stm.db", "stp.db"})
        EXPECT_TRUE(QFileInfo::exists(libraryFolder(f, "DEMO") + "/" + file)) << file;
    EXPECT_FALSE(QFileInfo::exists(libraryFolder(f, "wm55-internal")));
    ASSERT_TRUE(f.mainDatabase("DEMO"));
    const std::string uuid = f.mainDatabase("DEMO")->getUuid();
    EXPECT_FALSE(uuid.empty());

    // A second start with fresh objects opens the same library.
    f.stop();
    f.start();
    ASSERT_TRUE(f.waitForRegistered({f.drive("DEMO"), f.drive("USB2")}));
    ASSERT_TRUE(f.mainDatabase("DEMO"));
    EXPECT_EQ(f.mainDatabase("DEMO")->getUuid(), uuid);
    f.stop();
    EXPECT_EQ(DriveLibraryFixture::integrity(f.metaDataFile("DEMO")), "ok");
    EXPECT_EQ(DriveLibraryFixture::shell(f.metaDataFile("DEMO"), "SELECT uuid FROM Information;"),
              QString::fromStdString(uuid));
}

TEST(DriveRegistrationTest, DrivesPluggedLaterAreRegisteredAndPulledDrivesLeave)
{
    DriveLibraryFixture f;
    f.start();
    f.makeDrive("LATER");
    ASSERT_TRUE(f.waitForRegistered({f.drive("LATER")}));
    EXPECT_TRUE(QFileInfo::exists(libraryFolder(f, "LATER") + "/m.db"));

    // Pulled without being released first: it leaves the library, and that was improper.
    QSignalSpy improper(f.controller.get(), &LibrarianController::deviceEjectedImproperlyChanged);
    ASSERT_TRUE(QDir(f.drive("LATER")).removeRecursively());
    ASSERT_TRUE(improper.wait(20000));
    EXPECT_EQ(improper.at(0).at(0).toString(), f.drive("LATER"));
    EXPECT_TRUE(f.controller->deviceEjectedImproperly());
    EXPECT_FALSE(f.controller->isDeviceRegistered(f.drive("LATER")));
    EXPECT_TRUE(f.controller->mountedDrivePaths().isEmpty());
}

TEST(DriveRegistrationTest, ReleasedDriveLeavesTheLibraryAndCanBeAddedAgain)
{
    DriveLibraryFixture f;
    f.makeDrive("STICK");
    f.start();
    ASSERT_TRUE(f.waitForRegistered({f.drive("STICK")}));
    EXPECT_TRUE(f.controller->releaseDevice(f.drive("STICK")));
    EXPECT_FALSE(f.controller->isDeviceRegistered(f.drive("STICK")));
    EXPECT_TRUE(f.controller->releaseDevice(f.drive("NEVER")));

    // addDevice needs the library folder, which the first registration made.
    f.controller->addDevice(f.drive("STICK"));
    EXPECT_TRUE(f.controller->isDeviceRegistered(f.drive("STICK")));
    ASSERT_TRUE(f.mainDatabase("STICK"));
    f.makeDrive("PLAIN");
    f.controller->addDevice(f.drive("PLAIN"));
    EXPECT_FALSE(f.controller->isDeviceRegistered(f.drive("PLAIN")));
    EXPECT_FALSE(QFileInfo::exists(libraryFolder(f, "PLAIN")));
}

TEST(DriveRegistrationTest, DriveWhoseLibraryCannotBeOpenedIsReportedAndNotRegistered)
{
    DriveLibraryFixture f;
    f.makeDrive("GOOD");
    // "Korvel Library" is a file: no database can be made in it.
    f.makeDrive("BLOCKED");
    ASSERT_TRUE(f.root.writeFile("media/BLOCKED/Korvel Library", "not a folder"));
    // The library's main file is no database: it must stay as it is.
    const QByteArray garbage(8192, 'x');
    ASSERT_TRUE(f.root.writeFile("media/BROKEN/Korvel Library/m.db", garbage));
    f.start();
    ASSERT_TRUE(f.waitForRegistered({f.drive("GOOD")}));

    QSignalSpy corrupted(f.controller.get(), &LibrarianController::corruptedDevicePathChanged);
    // Every search ends; the two drives are reported, the good one is registered.
    for (int i = 0; i < 20 && f.controller->corruptedDrivePaths().size() < 2; ++i)
        ASSERT_TRUE(
            QSignalSpy(f.controller.get(), &LibrarianController::devicesRegistered).wait(20000));
    QStringList reported = f.controller->corruptedDrivePaths();
    reported.sort();
    EXPECT_EQ(reported, (QStringList{f.drive("BLOCKED"), f.drive("BROKEN")}));
    // The hot plugger and the search both try a drive found at start: the second try may still
    // hold the drive for a moment after the first one was reported.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return f.controller->getDeviceList() == QStringList{f.drive("GOOD")}; }, 20000));
    EXPECT_FALSE(f.controller->isDeviceRegistered(f.drive("BLOCKED")));
    EXPECT_FALSE(f.controller->isDeviceRegistered(f.drive("BROKEN")));
    EXPECT_TRUE(f.controller->isDeviceRegistered(f.drive("GOOD")));
    EXPECT_EQ(f.controller->getDeviceList(), QStringList{f.drive("GOOD")});
    EXPECT_EQ(f.root.readFile("media/BROKEN/Korvel Library/m.db"), garbage);
    EXPECT_EQ(f.root.readFile("media/BLOCKED/Korvel Library"), QByteArray("not a folder"));

    // Reports wait until the user interface can show them.
    EXPECT_EQ(corrupted.size(), 0);
    f.controller->startCorruptedDatabaseNotifications();
    ASSERT_EQ(corrupted.size(), 2);
    QStringList shown{corrupted.at(0).at(0).toString(), corrupted.at(1).at(0).toString()};
    shown.sort();
    EXPECT_EQ(shown, reported);
}

TEST(DriveRegistrationTest, EmptyLibraryFilesAreReportedAsDamagedAndKept)
{
    // An empty database file in a library folder is a damaged library, not a new one: SQLite
    // would take it for a new database and the library would be made anew with a new identity.
    DriveLibraryFixture f;
    f.makeDrive("EMPTYP");
    f.start();
    ASSERT_TRUE(f.waitForRegistered({f.drive("EMPTYP")}));
    f.stop();
    const QString performance = libraryFolder(f, "EMPTYP") + QStringLiteral("/p.db");
    ASSERT_TRUE(QFile::resize(performance, 0));
    const QByteArray metaData = f.root.readFile("media/EMPTYP/Korvel Library/m.db");
    ASSERT_FALSE(metaData.isEmpty());
    ASSERT_TRUE(f.root.writeFile("media/EMPTYM/Korvel Library/m.db", QByteArray()));

    qbtest::LogCapture log;
    f.start();
    for (int i = 0; i < 20 && f.controller->corruptedDrivePaths().size() < 2; ++i)
        ASSERT_TRUE(
            QSignalSpy(f.controller.get(), &LibrarianController::devicesRegistered).wait(20000));
    QStringList reported = f.controller->corruptedDrivePaths();
    reported.sort();
    EXPECT_EQ(reported, (QStringList{f.drive("EMPTYM"), f.drive("EMPTYP")}));
    EXPECT_TRUE(f.controller->getDeviceList().isEmpty());
    EXPECT_GE(log.count(QtCriticalMsg, QStringLiteral("Found corrupted database connection")), 2);
    f.stop();
    // Nothing was made in their place and nothing changed.
    EXPECT_EQ(QFileInfo(performance).size(), 0);
    EXPECT_EQ(f.root.readFile("media/EMPTYP/Korvel Library/m.db"), metaData);
    EXPECT_EQ(QFileInfo(libraryFolder(f, "EMPTYM") + QStringLiteral("/m.db")).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(libraryFolder(f, "EMPTYM") + QStringLiteral("/p.db")));
}
