// The importers' common controller: a node under its parent, the meta-object that QML and the
// importers' own tables build on (the signal, the two slots dispatched to the importer, the
// property), and the updating flag following a real update job on the job controller through
// its start and its end (finished or interrupted), announced only on a real change.
#include "library/IntegrationController.h"
#include "library/jobs/Job.h"
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/RefcountedStateNode.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "testsupport/EventLoopWait.h"
#include "library/jobs/tests/TestJob.h"

#include <QMetaMethod>
#include <QSignalSpy>

#include <vector>

#include <gtest/gtest.h>

#include <threadweaver/qobjectdecorator.h>

namespace {

// An importer as the real ones drive the base: the decorator's started and done reach the
// base's handlers on the controller's thread.
class TestImporter : public IntegrationController
{
public:
    // `made` keeps every job alive until the job controller is gone: a worker thread may still
    // be in the tail of a job's run after its end was reported.
    TestImporter(zul::INode* parent, StateMap* map, JobController* jobs,
                 std::vector<QSharedPointer<librarytest::TestJob>>* made)
        : IntegrationController(parent, "Test", map), m_jobs(jobs), m_made(made)
    {}

    void updateDatabase() override
    {
        ++updates;
        interruptDatabaseUpdate();
        job = QSharedPointer<librarytest::TestJob>::create(
            librarytest::TestJob::HoldUntilAbortOrRelease);
        m_made->push_back(job);
        auto* decorator = new ThreadWeaver::QObjectDecorator(job.data(), false);
        ThreadWeaver::JobPointer wrapped(decorator);
        connect(decorator, &ThreadWeaver::QObjectDecorator::started, this,
                [this] { onJobStarted(); });
        connect(decorator, &ThreadWeaver::QObjectDecorator::done, this,
                [this] { onJobFinished(); });
        m_decorated = wrapped;
        beacon = m_jobs->enqueueJob(wrapped, "Import Test Library", "UpdateTest", true);
    }
    void interruptDatabaseUpdate() override
    {
        ++interrupts;
        if (beacon)
            beacon->interruptJob();
    }
    // Handlers reached twice, as when two start reports arrive.
    void startedAgain() { onJobStarted(); }
    void finishedAgain() { onJobFinished(); }

    int updates = 0;
    int interrupts = 0;
    QSharedPointer<librarytest::TestJob> job;
    QSharedPointer<JobEndBeacon> beacon;

private:
    JobController* m_jobs;
    std::vector<QSharedPointer<librarytest::TestJob>>* m_made;
    ThreadWeaver::JobPointer m_decorated;
};

class IntegrationControllerTest : public ::testing::Test
{
protected:
    IntegrationControllerTest()
        : translators(new BrellixTranslatorFactory), map(new BrellixStateMap(translators.get()))
    {
        map->setIdleThread(QThread::currentThreadId());
        librarianNode = zul::make_ref<RefcountedStateNode>(nullptr, "Librarian", map.get());
        jobs = zul::make_ref<JobController>(map.get());
        importer =
            zul::make_ref<TestImporter>(librarianNode.get(), map.get(), jobs.get(), &madeJobs);
    }
    ~IntegrationControllerTest() override
    {
        importer->detach();
        importer.reset();
        jobs.reset();
    }

    zul::refptr<TranslatorFactory> translators;
    zul::refptr<StateMap> map;
    zul::refptr<RefcountedStateNode> librarianNode;
    zul::refptr<JobController> jobs;
    zul::refptr<TestImporter> importer;
    // Released after the job controller (reset in the destructor's body) has waited for its
    // workers.
    std::vector<QSharedPointer<librarytest::TestJob>> madeJobs;
};

TEST_F(IntegrationControllerTest, TheMetaObjectOffersTheFlagAndTheTwoSlots)
{
    EXPECT_TRUE(librarianNode->childListContains("Test"));
    const QMetaObject& meta = IntegrationController::staticMetaObject;
    const int offset = QObject::staticMetaObject.methodCount();
    ASSERT_EQ(meta.methodCount() - offset, 3);
    EXPECT_EQ(meta.method(offset).methodSignature(), "isUpdatingDatabaseChanged(bool)");
    EXPECT_EQ(meta.method(offset).methodType(), QMetaMethod::Signal);
    EXPECT_EQ(meta.method(offset + 1).methodSignature(), "updateDatabase()");
    EXPECT_EQ(meta.method(offset + 2).methodSignature(), "interruptDatabaseUpdate()");
    ASSERT_EQ(meta.propertyCount() - QObject::staticMetaObject.propertyCount(), 1);
    const QMetaProperty flag = meta.property(meta.propertyOffset());
    EXPECT_STREQ(flag.name(), "isUpdatingDatabase");
    EXPECT_FALSE(flag.isWritable());
    EXPECT_EQ(flag.notifySignalIndex(), offset);
    EXPECT_NE(importer->qt_metacast("IntegrationController"), nullptr);
    EXPECT_EQ(importer->qt_metacast("StateNode"),
              static_cast<void*>(static_cast<StateNode*>(importer.get())));

    // The slots reach the importer's own operations.
    ASSERT_TRUE(QMetaObject::invokeMethod(importer.get(), "interruptDatabaseUpdate"));
    EXPECT_EQ(importer->interrupts, 1);
    EXPECT_FALSE(importer->property("isUpdatingDatabase").toBool());
}

TEST_F(IntegrationControllerTest, TheFlagFollowsTheUpdateJobAndChangesAreAnnouncedOnce)
{
    QSignalSpy changes(importer.get(), &IntegrationController::isUpdatingDatabaseChanged);
    ASSERT_TRUE(QMetaObject::invokeMethod(importer.get(), "updateDatabase"));
    ASSERT_TRUE(importer->beacon);
    ASSERT_TRUE(qbtest::processEventsUntil([&] { return importer->isUpdatingDatabase(); }));
    importer->startedAgain();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_TRUE(changes.at(0).at(0).toBool());

    importer->job->release();
    ASSERT_TRUE(qbtest::processEventsUntil([&] { return !importer->isUpdatingDatabase(); }));
    importer->finishedAgain();
    ASSERT_EQ(changes.size(), 2);
    EXPECT_FALSE(changes.at(1).at(0).toBool());

    // An interrupted update ends the same way; a new update interrupts the running one.
    importer->updateDatabase();
    ASSERT_TRUE(qbtest::processEventsUntil([&] { return importer->isUpdatingDatabase(); }));
    const QSharedPointer<librarytest::TestJob> first = importer->job;
    importer->updateDatabase();
    EXPECT_TRUE(first->abortFlag());
    importer->interruptDatabaseUpdate();
    ASSERT_TRUE(qbtest::processEventsUntil([&] { return jobs->jobCount() == 0; }));
    ASSERT_TRUE(qbtest::processEventsUntil([&] { return !importer->isUpdatingDatabase(); }));
    EXPECT_EQ(changes.size() % 2, 0);
    EXPECT_FALSE(changes.last().at(0).toBool());
}

} // namespace
