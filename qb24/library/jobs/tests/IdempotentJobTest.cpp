// Collapsing equivalent jobs on the real job controller (a job held in its first work while ten
// equivalent ones arrive: one more work, ten skipped), and the tempo update by file path on a
// seeded drive library: written only when the tempo really differs, a decomposed path finds the
// composed one, the analysed-only flag refuses a track without analysis.
#include "library/jobs/IdempotentJob.h"
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "library/jobs/UpdateTrackByFilePathJob.h"
#include "SeededLibrary.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/Track.h"
#include "testsupport/LogCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using Status = ThreadWeaver::JobInterface::Status;

// Counts its work; the first work of a job built with `hold` waits until released.
class CountingJob : public IdempotentJob
{
public:
    CountingJob(int key, bool hold) : m_key(key), m_hold(hold) {}

    bool isEquivalent(const IdempotentJob* other) const override
    {
        const auto* job = dynamic_cast<const CountingJob*>(other);
        return job && job->m_key == m_key;
    }
    bool waitUntilWorking()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_condition.wait_for(lock, std::chrono::seconds(30), [this] { return m_works > 0; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_condition.notify_all();
    }
    int works() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_works;
    }

protected:
    void work(ThreadWeaver::JobPointer, ThreadWeaver::Thread*) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_works;
        m_condition.notify_all();
        if (m_hold)
            m_condition.wait(lock, [this] { return m_released; });
    }

private:
    const int m_key;
    const bool m_hold;
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    int m_works = 0;
    bool m_released = false;
};

bool waitForEnd(const QSharedPointer<JobEndBeacon>& beacon)
{
    if (!beacon->isActive())
        return true;
    QSignalSpy done(beacon.data(), &JobEndBeacon::done);
    return done.wait(30000);
}

} // namespace

TEST(IdempotentJobTest, EquivalentRequestsCollapseIntoOneMoreWork)
{
    zul::refptr<JobController> jobs = zul::make_ref<JobController>(nullptr);
    qbtest::LogCapture log("zul.brellix.jobcontroller.idempotent.debug=true");
    auto first = QSharedPointer<CountingJob>::create(1, true);
    const auto firstEnd = jobs->enqueueJob(first, "Updating track");
    ASSERT_TRUE(first->waitUntilWorking());

    std::vector<QSharedPointer<CountingJob>> same;
    for (int i = 0; i < 10; ++i) {
        same.push_back(QSharedPointer<CountingJob>::create(1, false));
        ASSERT_TRUE(waitForEnd(jobs->enqueueJob(same.back(), "Updating track")));
    }
    // Another key is not equivalent: it works by itself while the first still holds.
    auto other = QSharedPointer<CountingJob>::create(2, false);
    ASSERT_TRUE(waitForEnd(jobs->enqueueJob(other, "Updating track")));
    EXPECT_EQ(other->works(), 1);

    first->release();
    ASSERT_TRUE(waitForEnd(firstEnd));
    EXPECT_EQ(first->works(), 2);
    for (const auto& job : same) {
        EXPECT_EQ(job->works(), 0);
        EXPECT_EQ(job->status(), Status::Status_Success);
    }
    EXPECT_EQ(log.count(QtDebugMsg, "Job skipped to maintain idempotence."), 10);
    EXPECT_EQ(log.count(QtDebugMsg, "Job re-running."), 1);

    // Once it left, an equivalent request works again by itself.
    auto later = QSharedPointer<CountingJob>::create(1, false);
    ASSERT_TRUE(waitForEnd(jobs->enqueueJob(later, "Updating track")));
    EXPECT_EQ(later->works(), 1);
}

TEST(IdempotentJobTest, TempoUpdatesWriteTheAnalysedTempoOfTheTrackAtThePath)
{
    librarytest::SeededLibrary library(4);
    const auto& track = library.tracks[0]; // "Track 0001 Grün"
    const QString composed = QString::fromStdString(track->absolutePath());
    const double stored = librarytest::SeededLibrary::bpmOf(0) + 0.4;
    auto storedTempo = [&] {
        librarian::Track row;
        auto lease = library.database->getMetaDataConnection();
        EXPECT_EQ(librarian::Track::loadById(track->id.getValue(), *lease, row),
                  librarian::Success);
        return row.bpmAnalyzed.getValue();
    };

    struct Case
    {
        const char* name;
        QString path;
        double bpm;
        bool onlyAnalyzed;
        Status status;
        double expected;
    };
    const std::vector<Case> cases = {
        {"nearly equal", composed, stored * (1 + 1e-6), false, Status::Status_Success, stored},
        {"decomposed path", composed.normalized(QString::NormalizationForm_D), 128.25, false,
         Status::Status_Success, 128.25},
        {"not analysed", composed, 99.0, true, Status::Status_Failed, 128.25},
        {"no such track", composed + ".missing", 99.0, false, Status::Status_Success, 128.25},
    };
    ASSERT_NE(composed, cases[1].path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateTrackByFilePathJob job(library.librarian, c.path, c.bpm, c.onlyAnalyzed);
        job.blockingExecute();
        EXPECT_EQ(job.status(), c.status);
        EXPECT_DOUBLE_EQ(storedTempo(), c.expected);
    }

    UpdateTrackByFilePathJob a(library.librarian, composed, 120.0, false);
    UpdateTrackByFilePathJob b(library.librarian, composed, 120.0, false);
    UpdateTrackByFilePathJob c(library.librarian, composed, 120.5, false);
    UpdateTrackByFilePathJob d(library.librarian, composed, 120.0, true);
    EXPECT_TRUE(a.isEquivalent(&b));
    EXPECT_FALSE(a.isEquivalent(&c));
    EXPECT_FALSE(a.isEquivalent(&d));
    EXPECT_FALSE(a.isEquivalent(nullptr));
}
