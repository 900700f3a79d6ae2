// The job controller over real ThreadWeaver workers: beacons tell when jobs end (also failed,
// throwing and dequeued ones), the error report of a failed job is published, and the drive
// registry lets an ejection abort the jobs of a drive.
#include "library/jobs/DrivesInUseInterface.h"
#include "library/jobs/Job.h"
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "TestJob.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include <threadweaver/resourcerestrictionpolicy.h>

namespace {

using librarytest::TestJob;

bool waitForDone(const QSharedPointer<JobEndBeacon>& beacon)
{
    if (!beacon)
        return false;
    QSignalSpy spy(beacon.data(), &JobEndBeacon::done);
    return !beacon->isActive() || spy.wait(30000);
}

class JobControllerTest : public ::testing::Test
{
protected:
    zul::refptr<JobController> controller = zul::make_ref<JobController>(nullptr);
};

} // namespace

TEST_F(JobControllerTest, JobsAreNamedInOrderAndTheirEndsReported)
{
    auto first = QSharedPointer<TestJob>::create(TestJob::Finish);
    auto second = QSharedPointer<TestJob>::create(TestJob::Finish);
    QSignalSpy doneSpy(controller.get(), &JobController::jobDone);
    auto firstBeacon = controller->enqueueJob(first, "First");
    EXPECT_EQ(controller->nameOf(first.data()), "Job_1");
    EXPECT_EQ(controller->displayNameOf(first.data()), "First");
    auto secondBeacon = controller->enqueueJob(second, "Second", "AddTracks", true);
    EXPECT_EQ(controller->nameOf(second.data()), "Job_2");
    ASSERT_TRUE(waitForDone(firstBeacon));
    ASSERT_TRUE(waitForDone(secondBeacon));
    EXPECT_EQ(first->status(), ThreadWeaver::JobInterface::Status_Success);
    EXPECT_EQ(second->status(), ThreadWeaver::JobInterface::Status_Success);
    EXPECT_FALSE(firstBeacon->isActive());
    EXPECT_EQ(controller->jobCount(), 0);

    auto third = QSharedPointer<TestJob>::create(TestJob::Finish);
    auto thirdBeacon = controller->enqueueJob(third, "Third");
    EXPECT_EQ(controller->nameOf(third.data()), "Job_3");
    ASSERT_TRUE(waitForDone(thirdBeacon));
}

TEST_F(JobControllerTest, ThrowingAndFailingJobsEndFailedAndTheReportIsPublished)
{
    QSignalSpy errorSpy(controller.get(), &JobController::jobErrorChanged);
    QSignalSpy failedSpy(controller.get(), &JobController::jobFailed);
    auto throwing = QSharedPointer<TestJob>::create(TestJob::Throw);
    ASSERT_TRUE(waitForDone(controller->enqueueJob(throwing, "Throwing")));
    EXPECT_EQ(throwing->status(), ThreadWeaver::JobInterface::Status_Failed);
    auto throwingBoost = QSharedPointer<TestJob>::create(TestJob::ThrowBoost);
    ASSERT_TRUE(waitForDone(controller->enqueueJob(throwingBoost, "Throwing Boost")));
    EXPECT_EQ(throwingBoost->status(), ThreadWeaver::JobInterface::Status_Failed);
    EXPECT_EQ(errorSpy.size(), 0);

    auto failing = QSharedPointer<TestJob>::create(TestJob::FailWithReport);
    ASSERT_TRUE(waitForDone(controller->enqueueJob(failing, "Failing")));
    EXPECT_EQ(failing->status(), ThreadWeaver::JobInterface::Status_Failed);
    ASSERT_EQ(errorSpy.size(), 1);
    const QJsonObject report = QJsonDocument::fromJson(controller->jobError()).object();
    EXPECT_EQ(report.size(), 2);
    EXPECT_EQ(report.value("title").toString(), "Import tracks");
    EXPECT_EQ(report.value("message").toString(), "The drive is full");
    EXPECT_EQ(controller->jobError(), failing->error());
    EXPECT_FALSE(controller->jobError().contains('\n'));
    EXPECT_EQ(failedSpy.size(), 3);
}

TEST_F(JobControllerTest, EjectionAbortsExactlyTheJobsOfTheDrive)
{
    auto onA = QSharedPointer<TestJob>::create(TestJob::HoldUntilAbortOrRelease, "/media/A");
    auto onB = QSharedPointer<TestJob>::create(TestJob::HoldUntilAbortOrRelease, "/media/B");
    auto beaconA = controller->enqueueJob(onA, "On A");
    auto beaconB = controller->enqueueJob(onB, "On B");
    ASSERT_TRUE(onA->waitUntilRunning());
    ASSERT_TRUE(onB->waitUntilRunning());
    EXPECT_TRUE(controller->isDriveInUse("/media/A"));
    EXPECT_TRUE(controller->isDriveInUse("/media/B"));
    EXPECT_FALSE(controller->isDriveInUse("/media/C"));

    controller->abortJobsOfDevice("/media/A");
    ASSERT_TRUE(waitForDone(beaconA));
    EXPECT_EQ(onA->status(), ThreadWeaver::JobInterface::Status_Aborted);
    EXPECT_FALSE(controller->isDriveInUse("/media/A"));
    EXPECT_TRUE(beaconB->isActive());
    EXPECT_FALSE(onB->abortFlag());

    onB->release();
    ASSERT_TRUE(waitForDone(beaconB));
    EXPECT_EQ(onB->status(), ThreadWeaver::JobInterface::Status_Success);
    EXPECT_FALSE(controller->isDriveInUse("/media/B"));
}

TEST_F(JobControllerTest, InterruptingAWaitingJobTakesItOutOfTheQueue)
{
    // The worker thread still releases the finished job from its policy after the job's end
    // has been reported: the policy must outlive the test.
    static ThreadWeaver::ResourceRestrictionPolicy oneAtATime(1);
    auto running = QSharedPointer<TestJob>::create(TestJob::HoldUntilAbortOrRelease);
    auto waiting = QSharedPointer<TestJob>::create(TestJob::Finish);
    assignQueuePolicyLocked(running.data(), &oneAtATime);
    assignQueuePolicyLocked(waiting.data(), &oneAtATime);
    auto runningBeacon = controller->enqueueJob(running, "Running");
    ASSERT_TRUE(running->waitUntilRunning());
    auto waitingBeacon = controller->enqueueJob(waiting, "Waiting");

    QSignalSpy waitingDone(waitingBeacon.data(), &JobEndBeacon::done);
    waitingBeacon->interruptJob();
    EXPECT_EQ(waitingDone.size(), 1);
    EXPECT_FALSE(waitingBeacon->isActive());
    EXPECT_EQ(controller->jobCount(), 1);
    EXPECT_FALSE(controller->dequeueJob(waiting.data()));

    running->release();
    ASSERT_TRUE(waitForDone(runningBeacon));
    EXPECT_FALSE(waiting->ran());
}
