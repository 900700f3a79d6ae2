// Preparing a drive's history lists on a seeded drive library with the real job controller: the
// empty history lists go, the main database gets "History N" with the first free N (only on
// players and consoles), a drive that has its list keeps it, a drive that left fails the job, and
// the drive is free again after each run.
#include "library/jobs/CreateHistorylistJob.h"
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "SeededLibrary.h"

#include "librarian/Database.h"
#include "librarian/EErrorCode.h"
#include "librarian/EListType.h"
#include "librarian/List.h"
#include "librarian/Track.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using librarytest::SeededLibrary;

class CreateHistorylistJobTest : public ::testing::Test
{
protected:
    CreateHistorylistJobTest()
    {
        // "History 1" with a track, "History 2" and "Late night" without.
        for (const char* title : {"History 1", "History 2", "Late night"}) {
            auto list = librarian::List::create();
            std::vector<std::string> path{title};
            EXPECT_EQ(library.librarian->createList(librarian::HistoryList, library.database, path,
                                                    false, list, false),
                      0);
            if (std::string(title) == "History 1") {
                EXPECT_EQ(list->addTracksByUniversalIds({library.tracks[0]->getUniversalId()}, -1),
                          0);
            }
        }
    }

    using Status = ThreadWeaver::JobInterface::Status;

    Status run(bool createHistoryList, std::weak_ptr<librarian::Device> device)
    {
        auto job = QSharedPointer<CreateHistorylistJob>::create(library.librarian, device,
                                                                createHistoryList);
        const QSharedPointer<JobEndBeacon> beacon = jobs->enqueueJob(job, "History list");
        QSignalSpy done(beacon.data(), &JobEndBeacon::done);
        EXPECT_TRUE(!beacon->isActive() || done.wait(30000));
        EXPECT_FALSE(jobs->isDriveInUse(QString::fromStdString(library.drivePath)));
        return Status(job->status());
    }
    std::vector<std::string> historyTitles()
    {
        std::vector<std::string> titles;
        for (const auto& list : library.database->getListsOfType(librarian::HistoryList, 0x5f))
            titles.push_back(list->title.getValue());
        std::sort(titles.begin(), titles.end());
        return titles;
    }

    SeededLibrary library{50};
    zul::refptr<JobController> jobs = zul::make_ref<JobController>(nullptr);
};

} // namespace

TEST_F(CreateHistorylistJobTest, EmptyListsGoAndTheFirstFreeTitleIsTaken)
{
    ASSERT_EQ(run(true, library.device), Status::Status_Success);
    EXPECT_EQ(historyTitles(), (std::vector<std::string>{"History 1", "History 2", "Saturday"}));
    const auto current = library.database->getCurrentHistoryList();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->title.getValue(), "History 2");

    // The drive has its list now: a second run leaves everything as it is.
    ASSERT_EQ(run(true, library.device), Status::Status_Success);
    EXPECT_EQ(historyTitles().size(), 3u);
    EXPECT_EQ(library.database->getCurrentHistoryList(), current);
}

TEST_F(CreateHistorylistJobTest, DesktopUnitsOnlyRemoveEmptyLists)
{
    ASSERT_EQ(run(false, library.device), Status::Status_Success);
    EXPECT_EQ(historyTitles(), (std::vector<std::string>{"History 1", "Saturday"}));
    EXPECT_FALSE(library.database->getCurrentHistoryList());
    EXPECT_EQ(run(true, std::weak_ptr<librarian::Device>()), Status::Status_Failed);
    EXPECT_EQ(CreateHistorylistJob::freeTitle({"History 1", "History 3"}), "History 2");
}
