// Creating and removing lists on a seeded drive library through the real job controller: a taken
// name gets the next free number, an empty path or a lost database fails, removing a list takes
// the lists below it, an unknown device path removes nothing.
#include "library/jobs/CreateListJob.h"
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "library/jobs/RemoveListJob.h"
#include "SeededLibrary.h"

#include "librarian/Database.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EListType.h"
#include "librarian/List.h"
#include "testsupport/LogCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Status = ThreadWeaver::JobInterface::Status;

class ListJobsTest : public ::testing::Test
{
protected:
    Status run(const ThreadWeaver::JobPointer& job, const char* name)
    {
        const auto beacon = jobs->enqueueJob(job, name);
        QSignalSpy done(beacon.data(), &JobEndBeacon::done);
        EXPECT_TRUE(!beacon->isActive() || done.wait(30000));
        return Status(job->status());
    }
    std::vector<std::string> titles(int listType)
    {
        std::vector<std::string> result;
        for (const auto& list : library.database->getListsOfType(listType, 0x5f))
            result.push_back(list->title.getValue());
        std::sort(result.begin(), result.end());
        return result;
    }

    librarytest::SeededLibrary library{20};
    zul::refptr<JobController> jobs = zul::make_ref<JobController>(nullptr);
};

} // namespace

TEST_F(ListJobsTest, NewListsTakeTheNextFreeName)
{
    for (const char* expected : {"Mix", "Mix 2", "Mix 3"}) {
        auto job = QSharedPointer<CreateListJob>::create(library.librarian, library.database,
                                                         std::vector<std::string>{"Mix"},
                                                         librarian::Playlist, false);
        ASSERT_EQ(run(job, "Creating list"), Status::Status_Success);
        EXPECT_EQ(job->createdPath(), std::vector<std::string>{expected});
    }
    EXPECT_EQ(titles(librarian::Playlist),
              (std::vector<std::string>{"Empty", "Mix", "Mix 2", "Mix 3", "Warm up"}));

    qbtest::LogCapture log("zul.brellix.database.debug=true");
    auto empty = QSharedPointer<CreateListJob>::create(library.librarian, library.database,
                                                       std::vector<std::string>{},
                                                       librarian::Playlist, false);
    EXPECT_EQ(run(empty, "Creating list"), Status::Status_Failed);
    EXPECT_TRUE(log.contains(QtDebugMsg, "NO NAME"));
    auto lost = QSharedPointer<CreateListJob>::create(
        library.librarian, nullptr, std::vector<std::string>{"Lost"}, librarian::Playlist, false);
    EXPECT_EQ(run(lost, "Creating list"), Status::Status_Failed);
    EXPECT_TRUE(log.containsWarning("Unable to create list: lost track of database."));
    EXPECT_FALSE(jobs->isDriveInUse(QString::fromStdString(library.drivePath)));
}

TEST_F(ListJobsTest, RemovingAListTakesTheListsBelowIt)
{
    ASSERT_EQ(titles(librarian::Crate), (std::vector<std::string>{"Deep", "House"}));
    struct Case
    {
        const char* name;
        int listType;
        QStringList path;
        QString device;
        Status status;
    };
    const std::vector<Case> cases = {
        {"unknown device", librarian::Crate, {"House"}, "/nowhere/at/all", Status::Status_Failed},
        {"empty path", librarian::Crate, {}, QString(), Status::Status_Failed},
        {"crate with its sub-crate",
         librarian::Crate,
         {"House"},
         QString::fromStdString(library.drivePath),
         Status::Status_Success},
        {"playlist on every device",
         librarian::Playlist,
         {"Warm up"},
         QString(),
         Status::Status_Success},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto job = QSharedPointer<RemoveListJob>::create(librarian::MainDatabase, c.listType,
                                                         library.librarian, c.path, c.device);
        EXPECT_EQ(run(job, "Removing"), c.status);
        if (c.device == "/nowhere/at/all") {
            EXPECT_EQ(job->result(), RemoveListJob::kNoSuchDevice);
            EXPECT_EQ(titles(librarian::Crate), (std::vector<std::string>{"Deep", "House"}));
        }
    }
    EXPECT_TRUE(titles(librarian::Crate).empty());
    EXPECT_EQ(titles(librarian::Playlist), std::vector<std::string>{"Empty"});
}
