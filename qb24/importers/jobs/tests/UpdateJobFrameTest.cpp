// The frame of the update jobs: the metadata pass's progress scaled by each importer's counters
// (a table of the importers' formulas at the edges), reports from any job but the running child
// dropped, and a stop request reaching the child that runs.
#include "importers/jobs/ITunesUpdateJobXml.h"
#include "importers/jobs/RekordBoxUpdateJob.h"
#include "importers/jobs/SeratoUpdateJob.h"
#include "importers/jobs/TraktorUpdateJob.h"
#include "library/jobs/ProgressInterface.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

struct Recorder : ProgressInterface
{
    void reportProgress(ThreadWeaver::JobPointer, float progress) override
    {
        fractions.push_back(progress);
    }
    void reportProgressMessage(ThreadWeaver::JobPointer, const QString& message) override
    {
        messages.push_back(message);
    }
    std::vector<float> fractions;
    std::vector<QString> messages;
};

// A child that does its work through a function of itself.
class ChildJob : public Job
{
public:
    explicit ChildJob(std::function<void(ChildJob&)> work) : m_work(std::move(work)) {}

protected:
    void runJob(ThreadWeaver::JobPointer, ThreadWeaver::Thread*) override
    {
        m_work(*this);
        setStatus(abortFlag() ? Status_Aborted : Status_Success);
    }

private:
    std::function<void(ChildJob&)> m_work;
};

std::unique_ptr<ForeignLibraryUpdateJob> makeJob(const char* kind)
{
    const std::weak_ptr<librarian::Librarian> none;
    const std::string name(kind);
    if (name == "Traktor")
        return std::make_unique<TraktorUpdateJob>(none, QString(), QStringList(), QString());
    if (name == "Rekordbox")
        return std::make_unique<RekordBoxUpdateJob>(none, QString(), QStringList());
    if (name == "ITunes")
        return std::make_unique<ITunesUpdateJobXml>(none, QString(), QStringList());
    return std::make_unique<SeratoUpdateJob>(none, QStringList());
}

TEST(UpdateJobFrame, ChildProgressScaledByTheImportersCounters)
{
    struct Case
    {
        const char* job;
        int a, b, workSize;
        float p;
        float fraction;
        const char* text;
    };
    const Case cases[] = {
        {"Traktor", 100, 5, 100, 0.0f, 205.0f / 305.0f, "100 album artworks remaining"},
        {"Traktor", 100, 5, 100, 1.0f, 1.0f, "0 album artworks remaining"},
        {"Traktor", 100, 5, 3, 0.5f, 206.0f / 305.0f, "2 album artworks remaining"},
        {"ITunes", 10, 4, 10, 0.5f, 19.0f / 24.0f, "5 album artworks remaining"},
        {"Rekordbox", 10, 4, 3, 0.5f, (14.0f + 1.5f) / 24.0f, "2 album artworks remaining"},
        {"Serato", 0, 0, 10, 0.5f, (2.0f + 1.0f / 3.0f) / 3.0f, "5 tags remaining"},
        {"Serato", 0, 0, 10, 0.0f, 2.0f / 3.0f, "10 tags remaining"},
        {"Serato", 0, 0, 10, 1.0f, 8.0f / 9.0f, "0 tags remaining"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ForeignLibraryUpdateJob> job = makeJob(c.job);
        job->setProgressCounters(c.a, c.b, c.workSize);
        Recorder recorder;
        job->setProgressInterface(&recorder);
        ChildJob child([&](ChildJob& self) { self.reportProgress(c.p); });
        job->runChild(child);
        ASSERT_EQ(recorder.fractions.size(), 1u) << c.job;
        EXPECT_FLOAT_EQ(recorder.fractions[0], c.fraction) << c.job << " " << c.p;
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0], QString::fromLatin1(c.text)) << c.job;
    }
}

TEST(UpdateJobFrame, ReportsOfOtherJobsAreDroppedAndAStopReachesTheChild)
{
    std::unique_ptr<ForeignLibraryUpdateJob> job = makeJob("Traktor");
    job->setProgressCounters(10, 1, 10);
    Recorder recorder;
    job->setProgressInterface(&recorder);

    ChildJob stranger([](ChildJob&) {});
    job->reportProgress(ThreadWeaver::JobPointer(&stranger, [](ThreadWeaver::JobInterface*) {}),
                        0.5f);
    job->reportProgressMessage(ThreadWeaver::JobPointer(&stranger, [](ThreadWeaver::JobInterface*) {}),
                               QStringLiteral("late"));
    EXPECT_TRUE(recorder.fractions.empty());
    EXPECT_TRUE(recorder.messages.empty());

    // The stop request comes while the child runs (here from inside it).
    bool childSawTheStop = false;
    ChildJob child([&](ChildJob& self) {
        job->requestAbort();
        childSawTheStop = self.abortFlag();
        self.reportProgressMessage(QStringLiteral("Reading tags"));
    });
    job->runChild(child);
    EXPECT_TRUE(childSawTheStop);
    EXPECT_TRUE(job->abortFlag());
    EXPECT_EQ(recorder.messages, std::vector<QString>{QStringLiteral("Reading tags")})
        << "the child's text is passed on unchanged";

    // Without a child a stop only sets the flag.
    std::unique_ptr<ForeignLibraryUpdateJob> idle = makeJob("Serato");
    idle->requestAbort();
    EXPECT_TRUE(idle->abortFlag());
}

} // namespace
