// A drive's tracks whose packed copies changed are offered back only when they were copied from
// a library that is connected: the check over two demo drives, one the copies' source, seeded
// with the changed marks and copy records, run as the job and again for a drive as it comes.
#include "DriveLibraryFixture.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/Librarian.h"
#include "library/LibrarianController.h"
#include "library/browser/CheckForModifiedTracksJob.h"
#include "library/jobs/JobController.h"

#include <QTest>

#include <gtest/gtest.h>

using librarytest::DriveLibraryFixture;

TEST(CheckForModifiedTracksTest, OnlyCopiesOfAConnectedLibraryCount)
{
    DriveLibraryFixture f;
    ASSERT_TRUE(f.makeDemoDrive("SRC"));
    ASSERT_TRUE(f.makeDemoDrive("USB"));
    f.start();
    ASSERT_TRUE(f.waitForRegistered({f.drive("SRC"), f.drive("USB")}));
    const QVector<qint64> source = f.importDemoFolder("SRC");
    const QVector<qint64> copies = f.importDemoFolder("USB");
    ASSERT_EQ(source.size(), 3);
    ASSERT_EQ(copies.size(), 3);
    const auto sourceDb = f.mainDatabase("SRC");
    const auto usbDb = f.mainDatabase("USB");
    std::vector<long long> local;
    for (qint64 id : copies)
        local.push_back(usbDb->getLocalTrackId(id));
    const long long sourceTrack = sourceDb->getLocalTrackId(source[0]);

    // All three copies changed; the first came from the connected drive, the second from a
    // library that is not connected, the third has no copy record.
    auto connection = usbDb->getMetaDataConnection();
    ASSERT_TRUE(connection);
    for (long long id : local) {
        ASSERT_EQ(connection->execute("INSERT OR REPLACE INTO MetaDataInteger (id, type, value) "
                                      "VALUES (?, 6, 1), (?, 8, 1)",
                                      {id, id}),
                  0);
    }
    ASSERT_EQ(connection->execute("INSERT INTO CopiedTrack (trackId, uuidOfSourceDatabase, "
                                  "idOfTrackInSourceDatabase) VALUES (?, ?, ?), (?, ?, ?)",
                                  {local[0], sourceDb->getUuid(), sourceTrack, local[1],
                                   std::string("not-connected"), sourceTrack}),
              0);
    connection.reset();

    auto check = QSharedPointer<CheckForModifiedTracksJob>::create(
        f.librarian->getDeviceForPath(f.drive("USB").toStdString()), f.librarian);
    ASSERT_TRUE(DriveLibraryFixture::waitForDone(f.jobs->enqueueJob(check, "Check")));
    EXPECT_EQ(check->modifiedTracks(), (CheckForModifiedTracksJob::UniversalIds{copies[0]}));
    EXPECT_FALSE(f.jobs->isDriveInUse(f.drive("USB")));

    // Checked as the drives come, when the unit asks for it.
    f.stop();
    f.configuration = {{"CheckForModifiedTracks", "1"}};
    f.start();
    ASSERT_TRUE(f.waitForRegistered({f.drive("SRC"), f.drive("USB")}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return f.jobs->jobCount() == 0 &&
                   !f.controller->modifiedTracksOfDevice(f.drive("USB")).empty();
        },
        30000));
    // One device search registers both drives before their checks run; the source drive has
    // no copies of its own.
    EXPECT_TRUE(f.controller->modifiedTracksOfDevice(f.drive("SRC")).empty());
    EXPECT_EQ(f.controller->modifiedTracksOfDevice(f.drive("USB")),
              (std::set<int64_t>{f.mainDatabase("USB")->getUniversalTrackId(local[0])}));
}
