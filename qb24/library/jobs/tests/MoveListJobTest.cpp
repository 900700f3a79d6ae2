// Moving lists of a seeded drive library through the real job controller: before and after a
// sibling only order numbers change (the lists in between shift by one), into another list and
// to the top level the parent changes (the path follows), an unchanged place moves nothing.
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "library/jobs/MoveListJob.h"
#include "SeededLibrary.h"

#include "librarian/Database.h"
#include "librarian/EListType.h"
#include "librarian/List.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>

namespace {

using Status = ThreadWeaver::JobInterface::Status;

class MoveListJobTest : public ::testing::Test
{
protected:
    MoveListJobTest()
    {
        for (const char* title : {"A", "B", "C", "D"}) {
            auto list = librarian::List::create();
            std::vector<std::string> path{title};
            EXPECT_EQ(library.librarian->createList(librarian::Playlist, library.database, path,
                                                    false, list, false),
                      0);
        }
    }
    // Title -> order number of the top-level playlists.
    std::map<std::string, int> orders()
    {
        std::map<std::string, int> result;
        for (const auto& list : library.database->getListsOfType(librarian::Playlist, 0x5f))
            result[list->title.getValue()] =
                list->ordering.isNull() ? -1 : list->ordering.getValue();
        return result;
    }
    std::shared_ptr<librarian::List> list(int type, const std::string& title)
    {
        for (const auto& list : library.database->getListsOfType(type, 0x5f)) {
            if (list->title.getValue() == title)
                return library.librarian->getListByUniversalId(list->getUniversalId());
        }
        return nullptr;
    }
    QSharedPointer<MoveListJob> move(qint64 source, qint64 destination, int option, int order)
    {
        auto job = QSharedPointer<MoveListJob>::create(library.librarian, source, destination,
                                                       option, order);
        const auto beacon = jobs->enqueueJob(job, "Moving list");
        QSignalSpy done(beacon.data(), &JobEndBeacon::done);
        EXPECT_TRUE(!beacon->isActive() || done.wait(30000));
        return job;
    }

    librarytest::SeededLibrary library{5};
    zul::refptr<JobController> jobs = zul::make_ref<JobController>(nullptr);
};

} // namespace

TEST_F(MoveListJobTest, BeforeAndAfterASiblingOnlyShiftOrderNumbers)
{
    const auto before = orders();
    const int a = before.at("A"), d = before.at("D");
    ASSERT_LT(a, d);
    // D before A: the lists from A's number to D's move down by one, D takes A's number.
    auto job = move(list(librarian::Playlist, "D")->getUniversalId(),
                    list(librarian::Playlist, "A")->getUniversalId(), MoveListJob::Before, a);
    EXPECT_EQ(job->status(), Status::Status_Success);
    EXPECT_TRUE(job->moved());
    EXPECT_EQ(job->resultPath(), (QStringList{QString::fromStdString(library.drivePath), "D"}));
    auto after = orders();
    EXPECT_EQ(after.at("D"), a);
    EXPECT_EQ(after.at("A"), a + 1);
    EXPECT_EQ(after.at("C"), before.at("C") + 1);

    // And back after C: the lists in between move up by one.
    job = move(list(librarian::Playlist, "D")->getUniversalId(),
               list(librarian::Playlist, "C")->getUniversalId(), MoveListJob::After, d);
    EXPECT_TRUE(job->moved());
    EXPECT_EQ(orders(), before);

    // The same place again moves nothing.
    job = move(list(librarian::Playlist, "D")->getUniversalId(),
               list(librarian::Playlist, "C")->getUniversalId(), MoveListJob::After, d);
    EXPECT_EQ(job->status(), Status::Status_Success);
    EXPECT_FALSE(job->moved());
    EXPECT_TRUE(job->resultPath().isEmpty());
}

TEST_F(MoveListJobTest, IntoAListAndToTheTopLevelTheParentChanges)
{
    const auto b = list(librarian::Playlist, "B");
    auto job = move(b->getUniversalId(), list(librarian::Playlist, "Warm up")->getUniversalId(),
                    MoveListJob::Into, b->ordering.getValue());
    EXPECT_EQ(job->status(), Status::Status_Success);
    EXPECT_TRUE(job->moved());
    EXPECT_EQ(job->resultPath(),
              (QStringList{QString::fromStdString(library.drivePath), "Warm up", "B"}));
    EXPECT_EQ(library.librarian->getListByUniversalId(b->getUniversalId())->path.getValue(),
              "Warm up;B;");

    // The sub-crate "Deep" to the top level (no list has the destination id).
    const auto deep = list(librarian::Crate, "Deep");
    ASSERT_TRUE(deep);
    job = move(deep->getUniversalId(), -12345, MoveListJob::Before,
               deep->ordering.isNull() ? -1 : deep->ordering.getValue());
    EXPECT_TRUE(job->moved());
    EXPECT_EQ(job->resultPath(), (QStringList{QString::fromStdString(library.drivePath), "Deep"}));
    EXPECT_EQ(library.librarian->getListByUniversalId(deep->getUniversalId())->path.getValue(),
              "Deep;");
}
