// The job controller on the real property tree and real ThreadWeaver workers: the "/Jobs" lists
// and commands, the job nodes with status, progress and abort, the blocking policy and the
// progress of weighted sequences. Every test waits on conditions and ends with every job gone.
#include "library/jobs/GlobalPolicy.h"
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "library/jobs/JobMonitorNode.h"
#include "library/jobs/SequenceWithProgress.h"
#include "library/jobs/SignalObject.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "TestJob.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include <threadweaver/queue.h>
#include <threadweaver/resourcerestrictionpolicy.h>

namespace {

using librarytest::TestJob;

// A job that reports the given progress values and texts, then holds until released or aborted.
class ReportingJob : public TestJob
{
public:
    explicit ReportingJob(std::vector<float> values, QString text = QString())
        : TestJob(HoldUntilAbortOrRelease), m_values(std::move(values)), m_text(std::move(text))
    {}

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread) override
    {
        for (float value : m_values)
            reportProgress(self, value);
        if (!m_text.isEmpty())
            reportProgressMessage(self, m_text);
        TestJob::runJob(self, thread);
    }

private:
    const std::vector<float> m_values;
    const QString m_text;
};

bool waitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 30000);
}

class JobNodesTest : public ::testing::Test
{
protected:
    ~JobNodesTest() override
    {
        // Every job has left before the controller and the map go.
        for (const auto& job : held)
            job->release();
        controller.reset();
        // The chains and beacons let go of on worker threads are deleted on this one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QSharedPointer<TestJob> holdingJob()
    {
        auto job = QSharedPointer<TestJob>::create(TestJob::HoldUntilAbortOrRelease);
        held.push_back(job);
        return job;
    }

    zul::refptr<Property> property(const std::string& path) const
    {
        return map->findProperty(path);
    }
    QStringList list(const char* name) const
    {
        const zul::refptr<Property> p = property(std::string("/Jobs/") + name);
        return p ? p->translatorAs<StringListTranslator>()->entries() : QStringList();
    }
    QString text(const std::string& path) const
    {
        const zul::refptr<Property> p = property(path);
        if (!p)
            return QString();
        if (const auto list = p->translatorAs<StringListTranslator>())
            return list->string();
        return p->translatorAs<StringTranslator>()->string();
    }
    void setText(const char* command, const QString& value)
    {
        property(std::string("/Jobs/") + command)->translatorAs<StringTranslator>()->setString(value);
    }
    void trigger(const std::string& path)
    {
        property(path)->translatorAs<TwoStateTranslator>()->setState(true);
    }
    bool isOn(const std::string& path) const
    {
        return property(path)->translatorAs<TwoStateTranslator>()->state();
    }

    zul::refptr<BrellixStateMap> map = new BrellixStateMap(new BrellixTranslatorFactory);
    zul::refptr<JobController> controller = zul::make_ref<JobController>(map.get());
    std::vector<QSharedPointer<TestJob>> held;
};

// Jobs that share it run one at a time: the second waits in the queue.
ThreadWeaver::ResourceRestrictionPolicy& oneAtATime()
{
    static ThreadWeaver::ResourceRestrictionPolicy policy(1);
    return policy;
}

bool waitUntilLeft(const QSharedPointer<JobEndBeacon>& beacon)
{
    return beacon && (!beacon->isActive() || waitFor([&] { return !beacon->isActive(); }));
}

} // namespace

TEST_F(JobNodesTest, AJobIsShownFromEnqueueToItsEnd)
{
    auto job = holdingJob();
    auto beacon = controller->enqueueJob(job, "Add Tracks", "AddTracks", true);
    EXPECT_EQ(text("/Jobs/Job_1/Name"), "Add Tracks");
    EXPECT_EQ(text("/Jobs/Job_1/Icon"), "AddTracks");
    EXPECT_EQ(list("AllJobs"), QStringList{"Job_1"});
    EXPECT_TRUE(property("/Jobs/Job_1/RequestAbort")->translatorAs<TwoStateTranslator>()->editable());
    const auto progress = property("/Jobs/Job_1/Progress")->translatorAs<NormalizedFloatTranslator>();
    EXPECT_EQ(progress->value(), 0.0f);
    EXPECT_EQ(progress->string(), "0.00%");

    ASSERT_TRUE(job->waitUntilRunning());
    ASSERT_TRUE(waitFor([&] { return text("/Jobs/Job_1/Status") == "Running"; }));
    EXPECT_EQ(list("RunningJobs"), QStringList{"Job_1"});
    EXPECT_TRUE(list("EnqueuedJobs").isEmpty());

    // The node's abort trigger reaches the job; the node stays until the job has returned.
    trigger("/Jobs/Job_1/RequestAbort");
    EXPECT_TRUE(job->abortFlag());
    ASSERT_TRUE(waitUntilLeft(beacon));
    EXPECT_EQ(job->status(), ThreadWeaver::JobInterface::Status_Aborted);
    EXPECT_TRUE(list("AllJobs").isEmpty());
    EXPECT_TRUE(list("RunningJobs").isEmpty());
    EXPECT_FALSE(property("/Jobs/Job_1/Status"));

    // A job that is not interruptable cannot be aborted from its node.
    auto fixed = holdingJob();
    auto fixedBeacon = controller->enqueueJob(fixed, "Re-import", "ReimportMetadata", false);
    EXPECT_FALSE(property("/Jobs/Job_2/RequestAbort")->translatorAs<TwoStateTranslator>()->editable());
    fixed->release();
    ASSERT_TRUE(waitUntilLeft(fixedBeacon));
    EXPECT_EQ(controller->jobCount(), 0);
}

namespace {

// A holding job of a chosen priority.
class PriorityJob : public TestJob
{
public:
    explicit PriorityJob(int priority) : TestJob(HoldUntilAbortOrRelease), m_priority(priority) {}
    int priority() const override { return m_priority; }

private:
    const int m_priority;
};

} // namespace

TEST_F(JobNodesTest, ForeignThreadJobsAppearLaterAndHighPriorityOnesAreListed)
{
    auto urgent = QSharedPointer<PriorityJob>::create(101);
    auto ordinary = QSharedPointer<PriorityJob>::create(100);
    held.push_back(urgent);
    held.push_back(ordinary);
    QSharedPointer<JobEndBeacon> foreignBeacon;
    std::thread worker([&] { foreignBeacon = controller->enqueueJob(urgent, "Urgent"); });
    worker.join();
    EXPECT_FALSE(foreignBeacon);
    ASSERT_TRUE(waitFor([&] { return list("AllJobs") == QStringList{"Job_1"}; }));
    auto beacon = controller->enqueueJob(ordinary, "Ordinary");
    EXPECT_EQ(list("HighPriorityJobs"), QStringList{"Job_1"});
    EXPECT_EQ(list("AllJobs"), (QStringList{"Job_1", "Job_2"}));
    ASSERT_TRUE(urgent->waitUntilRunning());
    urgent->release();
    ordinary->release();
    ASSERT_TRUE(waitUntilLeft(beacon));
    ASSERT_TRUE(waitFor([&] { return controller->jobCount() == 0; }));
    EXPECT_TRUE(list("HighPriorityJobs").isEmpty());
}

TEST_F(JobNodesTest, ProgressReportsReachTheNode)
{
    struct Case
    {
        std::vector<float> reports;
        float shown;
        bool editable;
    };
    const Case cases[] = {
        {{-1.0f}, 0.0f, false},      // the job cannot tell
        {{-1.0f, 0.5f}, 0.5f, true}, // and then it can
        {{2.0f}, 1.0f, true},        // clamped
    };
    for (const Case& c : cases) {
        auto job = QSharedPointer<ReportingJob>::create(c.reports, "3 remaining");
        held.push_back(job);
        QSignalSpy progressSpy(controller.get(), &JobController::jobProgress);
        auto beacon = controller->enqueueJob(job, "Reporting");
        const std::string node = "/Jobs/" + controller->nameOf(job.data()).toStdString();
        ASSERT_TRUE(job->waitUntilRunning());
        const auto progress = property(node + "/Progress")->translatorAs<NormalizedFloatTranslator>();
        EXPECT_TRUE(waitFor([&] {
            return text(node + "/ProgressMessage") == "3 remaining" &&
                   progressSpy.size() == int(c.reports.size()) &&
                   progress->value() == c.shown && progress->editable() == c.editable;
        })) << "shown " << progress->value() << " editable " << progress->editable();
        EXPECT_FLOAT_EQ(progressSpy.last().at(1).toFloat(), c.reports.back());
        job->release();
        ASSERT_TRUE(waitUntilLeft(beacon));
    }
}

TEST_F(JobNodesTest, CommandsTakeJobsOutAndAbortThem)
{
    auto running = holdingJob();
    auto waitingA = holdingJob();
    auto waitingB = holdingJob();
    auto waitingC = holdingJob();
    for (const auto& job : {running, waitingA, waitingB, waitingC})
        assignQueuePolicyLocked(job.data(), &oneAtATime());
    auto runningBeacon = controller->enqueueJob(running, "Running", "Default", true);
    ASSERT_TRUE(running->waitUntilRunning());
    ASSERT_TRUE(waitFor([&] { return list("RunningJobs") == QStringList{"Job_1"}; }));
    auto beaconA = controller->enqueueJob(waitingA, "A");
    auto beaconB = controller->enqueueJob(waitingB, "B");
    auto beaconC = controller->enqueueJob(waitingC, "C");
    EXPECT_EQ(list("EnqueuedJobs"), (QStringList{"Job_2", "Job_3", "Job_4"}));

    // A name that no job has: only the command is reset.
    setText("DequeueJob", "Job_99");
    EXPECT_EQ(text("/Jobs/DequeueJob"), "");
    EXPECT_EQ(list("AllJobs").size(), 4);

    // A waiting job leaves at once; neither start nor end is reported for it.
    QSignalSpy started(controller.get(), &JobController::jobStarted);
    QSignalSpy done(controller.get(), &JobController::jobDone);
    setText("DequeueJob", "Job_2");
    EXPECT_EQ(text("/Jobs/DequeueJob"), "");
    EXPECT_FALSE(beaconA->isActive());
    EXPECT_EQ(list("AllJobs"), (QStringList{"Job_1", "Job_3", "Job_4"}));
    EXPECT_FALSE(property("/Jobs/Job_2/Status"));

    // Cancelling a waiting job: asked to abort and taken out.
    setText("CancelJob", "Job_3");
    EXPECT_TRUE(waitingB->abortFlag());
    EXPECT_FALSE(beaconB->isActive());
    EXPECT_EQ(text("/Jobs/CancelJob"), "");

    // The rest of the waiting jobs go together; the running one stays.
    trigger("/Jobs/DequeueAllJobs");
    EXPECT_FALSE(isOn("/Jobs/DequeueAllJobs"));
    EXPECT_FALSE(beaconC->isActive());
    EXPECT_TRUE(list("EnqueuedJobs").isEmpty());
    EXPECT_EQ(list("AllJobs"), QStringList{"Job_1"});
    trigger("/Jobs/DequeueAllJobs"); // nothing waits: nothing changes
    EXPECT_EQ(list("AllJobs"), QStringList{"Job_1"});

    // Cancelling a running job only asks it to stop; it leaves through its normal end.
    trigger("/Jobs/CancelRunningJobs");
    EXPECT_FALSE(isOn("/Jobs/CancelRunningJobs"));
    EXPECT_TRUE(running->abortFlag());
    ASSERT_TRUE(waitUntilLeft(runningBeacon));
    EXPECT_EQ(done.size(), 1);
    EXPECT_EQ(started.size(), 0);
    for (const auto& job : {waitingA, waitingB, waitingC})
        EXPECT_FALSE(job->ran());
    EXPECT_TRUE(list("AllJobs").isEmpty());
}

TEST_F(JobNodesTest, CancelAllAbortsTheRunningAndEmptiesTheQueue)
{
    auto running = holdingJob();
    auto waiting = holdingJob();
    assignQueuePolicyLocked(running.data(), &oneAtATime());
    assignQueuePolicyLocked(waiting.data(), &oneAtATime());
    auto runningBeacon = controller->enqueueJob(running, "Running");
    ASSERT_TRUE(running->waitUntilRunning());
    auto waitingBeacon = controller->enqueueJob(waiting, "Waiting", "Default", false, true);
    trigger("/Jobs/CancelAllJobs");
    EXPECT_FALSE(isOn("/Jobs/CancelAllJobs"));
    EXPECT_FALSE(waitingBeacon->isActive());
    EXPECT_EQ(controller->policy().blockingJobCount(), 0);
    ASSERT_TRUE(waitUntilLeft(runningBeacon));
    EXPECT_EQ(running->status(), ThreadWeaver::JobInterface::Status_Aborted);
    EXPECT_FALSE(waiting->ran());
    EXPECT_TRUE(list("AllJobs").isEmpty());
}

TEST_F(JobNodesTest, ABlockingJobWaitsForTheRunningJobsAndThenRunsAlone)
{
    auto ordinary = holdingJob();
    auto blocking = holdingJob();
    auto secondBlocking = holdingJob();
    auto later = holdingJob();
    auto ordinaryBeacon = controller->enqueueJob(ordinary, "Ordinary");
    ASSERT_TRUE(ordinary->waitUntilRunning());
    auto blockingBeacon = controller->enqueueJob(blocking, "Blocking", "Default", false, true);
    auto secondBeacon = controller->enqueueJob(secondBlocking, "Second", "Default", false, true);
    auto laterBeacon = controller->enqueueJob(later, "Later");
    EXPECT_FALSE(blocking->ran());
    EXPECT_FALSE(secondBlocking->ran());

    ordinary->release();
    ASSERT_TRUE(waitUntilLeft(ordinaryBeacon));
    // One of the two blocking jobs runs, alone.
    ASSERT_TRUE(waitFor([&] { return blocking->ran() || secondBlocking->ran(); }));
    auto first = blocking->ran() ? blocking : secondBlocking;
    auto second = first == blocking ? secondBlocking : blocking;
    auto firstBeacon = first == blocking ? blockingBeacon : secondBeacon;
    auto secondBlockingBeacon = first == blocking ? secondBeacon : blockingBeacon;
    EXPECT_EQ(controller->policy().runningCount(), 1);
    EXPECT_FALSE(second->ran());
    EXPECT_FALSE(later->ran());
    first->release();
    ASSERT_TRUE(waitUntilLeft(firstBeacon));
    ASSERT_TRUE(second->waitUntilRunning());
    EXPECT_FALSE(later->ran());
    second->release();
    ASSERT_TRUE(waitUntilLeft(secondBlockingBeacon));
    ASSERT_TRUE(later->waitUntilRunning());
    later->release();
    ASSERT_TRUE(waitUntilLeft(laterBeacon));
    EXPECT_EQ(controller->policy().runningCount(), 0);
}

TEST_F(JobNodesTest, ADequeuedBlockingJobNoLongerHoldsOthersBack)
{
    auto ordinary = holdingJob();
    auto blocking = holdingJob();
    auto other = holdingJob();
    auto ordinaryBeacon = controller->enqueueJob(ordinary, "Ordinary");
    ASSERT_TRUE(ordinary->waitUntilRunning());
    auto blockingBeacon = controller->enqueueJob(blocking, "Blocking", "Default", true, true);
    auto otherBeacon = controller->enqueueJob(other, "Other");
    blockingBeacon->interruptJob();
    EXPECT_FALSE(blockingBeacon->isActive());
    // The other job starts while the first ordinary one still runs.
    ASSERT_TRUE(other->waitUntilRunning());
    EXPECT_FALSE(blocking->ran());
    ordinary->release();
    other->release();
    ASSERT_TRUE(waitUntilLeft(ordinaryBeacon));
    ASSERT_TRUE(waitUntilLeft(otherBeacon));
}

TEST(GlobalPolicyTest, ARefusedBlockingJobStaysBlocking)
{
    GlobalPolicy policy;
    auto blocking = QSharedPointer<TestJob>::create(TestJob::Finish);
    auto ordinary = QSharedPointer<TestJob>::create(TestJob::Finish);
    EXPECT_TRUE(policy.canRun(ordinary));
    EXPECT_EQ(policy.runningCount(), 1);
    policy.free(ordinary);
    policy.registerBlockingJob(blocking.data());
    EXPECT_FALSE(policy.canRun(ordinary));
    EXPECT_TRUE(policy.canRun(blocking));
    // Another policy refused it after this one admitted it: it waits again, still blocking.
    policy.release(blocking);
    EXPECT_EQ(policy.runningCount(), 0);
    EXPECT_FALSE(policy.canRun(ordinary));
    EXPECT_TRUE(policy.canRun(blocking));
    policy.free(blocking);
    EXPECT_TRUE(policy.canRun(ordinary));
    policy.free(ordinary);
    EXPECT_EQ(policy.runningCount(), 0);
    EXPECT_EQ(policy.blockingJobCount(), 0);
}

namespace {

// Records what a sequence passes on.
class ProgressRecorder : public ProgressInterface
{
public:
    struct Report
    {
        ThreadWeaver::JobInterface* job;
        float progress;
        QString message;
    };
    void reportProgress(ThreadWeaver::JobPointer job, float progress) override
    {
        reports.push_back({job.data(), progress, QString()});
    }
    void reportProgressMessage(ThreadWeaver::JobPointer job, const QString& message) override
    {
        reports.push_back({job.data(), -2.0f, message});
    }
    std::vector<Report> reports;
};

} // namespace

TEST(SequenceWithProgressTest, OverallProgressFollowsTheWeights)
{
    auto sequence = QSharedPointer<SequenceWithProgress>::create();
    auto first = QSharedPointer<TestJob>::create(TestJob::Finish);
    auto second = QSharedPointer<TestJob>::create(TestJob::Finish);
    auto stranger = QSharedPointer<TestJob>::create(TestJob::Finish);
    sequence->addJob(first, 1);
    sequence->addJob(second, 3);
    sequence->setSelf(sequence.toWeakRef().toStrongRef().staticCast<ThreadWeaver::JobInterface>());

    sequence->reportProgress(second, 0.5f); // no outer interface yet: ignored
    ProgressRecorder recorder;
    sequence->setProgressInterface(&recorder);
    EXPECT_TRUE(recorder.reports.empty());

    struct Case
    {
        QSharedPointer<TestJob> element;
        float progress;
        float overall;
    };
    const Case cases[] = {{first, 0.5f, 0.125f}, {second, 0.0f, 0.25f}, {second, -1.0f, 0.25f},
                          {second, 0.5f, 0.625f}, {second, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        recorder.reports.clear();
        c.element->reportProgress(c.element, c.progress); // through the element's interface
        ASSERT_EQ(recorder.reports.size(), 2u);
        EXPECT_EQ(recorder.reports[0].job, c.element.data());
        EXPECT_FLOAT_EQ(recorder.reports[0].progress, c.progress);
        EXPECT_EQ(recorder.reports[1].job, sequence.data());
        EXPECT_FLOAT_EQ(recorder.reports[1].progress, c.overall);
    }

    recorder.reports.clear();
    sequence->reportProgress(stranger, 0.5f);
    EXPECT_TRUE(recorder.reports.empty());

    first->reportProgressMessage(first, "2 remaining");
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].job, sequence.data());
    EXPECT_EQ(recorder.reports[0].message, "2 remaining");

    // Added after the interface: reports like the others; an abort reaches every element.
    auto third = QSharedPointer<TestJob>::create(TestJob::Finish);
    sequence->addJob(third);
    recorder.reports.clear();
    third->reportProgress(third, 1.0f);
    ASSERT_EQ(recorder.reports.size(), 2u);
    EXPECT_FLOAT_EQ(recorder.reports[1].progress, 1.0f);
    sequence->requestAbort();
    EXPECT_TRUE(first->abortFlag() && second->abortFlag() && third->abortFlag());

    // ThreadWeaver hands the elements back their own executors only when they run.
    sequence->setProgressInterface(nullptr);
    ThreadWeaver::Queue queue;
    queue.enqueue(sequence);
    queue.finish();
    EXPECT_TRUE(third->ran());
}

TEST_F(JobNodesTest, ASequenceReportsItsOverallProgressUnderItsOwnPointer)
{
    auto sequence = QSharedPointer<SequenceWithProgress>::create();
    auto first = QSharedPointer<ReportingJob>::create(std::vector<float>{1.0f});
    auto second = QSharedPointer<ReportingJob>::create(std::vector<float>{0.5f});
    first->release();
    second->release();
    sequence->addJob(first, 1);
    sequence->addJob(second, 3);
    QSignalSpy progressSpy(controller.get(), &JobController::jobProgress);
    auto beacon = controller->enqueueJob(sequence, "Export");
    ASSERT_TRUE(waitUntilLeft(beacon));
    // Each element's report, then the overall value under the sequence's queue pointer.
    ASSERT_EQ(progressSpy.size(), 4);
    const auto overallOf = [&](int i) { return progressSpy.at(i).at(1).toFloat(); };
    EXPECT_FLOAT_EQ(overallOf(1), 0.25f);
    EXPECT_FLOAT_EQ(overallOf(3), 0.625f);
    const auto pointerOf = [&](int i) {
        return JobController::unwrapJob(
            progressSpy.at(i).at(0).value<ThreadWeaver::JobPointer>().data());
    };
    EXPECT_EQ(pointerOf(1), sequence.data());
    EXPECT_EQ(pointerOf(3), sequence.data());
    EXPECT_EQ(pointerOf(0), first.data());
}

TEST(SignalObjectTest, AScopeLeftByAnExceptionStillSignalsOnce)
{
    QObject receiver;
    int finished = 0;
    try {
        SignalObject guard;
        QObject::connect(&guard, &SignalObject::finished, &receiver, [&] { ++finished; });
        throw std::runtime_error("left early");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(finished, 1);
}
