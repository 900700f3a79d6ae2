// External-track entries of a track on real drive libraries: the entry that a copy into another
// drive's database leaves is found on each drive that holds one, and nothing else is.
#include "DriveFixture.h"

#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"

#include <gtest/gtest.h>

using namespace librarian;

TEST(TrackExternalReferencesTest, FoundOnEveryDriveThatHoldsACopy)
{
    drivetest::DriveFixture drives;
    auto database = drives.mainDatabase("USB1");
    ASSERT_TRUE(database);
    const auto tracks = drives.seed(database, 5, 7);
    ASSERT_EQ(tracks.size(), 5u);
    auto usb2 = drives.mainDatabase("USB2");
    auto usb3 = drives.mainDatabase("USB3");
    const Track& original = *tracks[2];
    std::string uuid;
    {
        auto lease = database->getMetaDataConnection();
        uuid = lease->getDatabaseUuid();
    }
    ASSERT_FALSE(uuid.empty());
    for (const auto& target : {usb2, usb3}) {
        ASSERT_EQ(drives.librarian().copyOrUpdateTrackReferenceToDatabase(target, original),
                  Success);
    }
    // Plain tracks beside the entries are not found, nor is an entry for another track.
    drives.seed(usb2, 2, 9);
    for (const auto& target : {usb2, usb3}) {
        auto lease = target->getMetaDataConnection();
        std::vector<long long> found;
        ASSERT_EQ(Track::findExternalReferencesToTrack(*lease, uuid, original.id.getValue(), found),
                  Success);
        ASSERT_EQ(found.size(), 1u);
        const long long local = target->getLocalTrackId(found.front());
        Track reference;
        ASSERT_EQ(Track::loadById(local, *lease, reference), Success);
        EXPECT_TRUE(reference.isExternalTrack.getValue());
        EXPECT_EQ(reference.idTrackInExternalDatabase.getValue(), original.id.getValue());
        std::vector<long long> none;
        ASSERT_EQ(
            Track::findExternalReferencesToTrack(*lease, uuid, tracks[3]->id.getValue(), none),
            Success);
        EXPECT_TRUE(none.empty());
    }
}
