// The general-purpose library job on the real job controller: the Librarian is locked only when
// the job starts (a library gone by then fails the job without calling back), an abort before
// the start skips the callback, an empty callback succeeds, and a status set by the callback
// stays.
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "library/jobs/LibrarianJob.h"
#include "SeededLibrary.h"

#include "testsupport/LogCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Status = ThreadWeaver::JobInterface::Status;

struct Case
{
    const char* name;
    bool releaseLibrary;
    bool abortFirst;
    bool emptyCallback;
    Status statusSetByCallback; // Status_Running: none set
    Status expected;
    int calls;
};

} // namespace

TEST(LibrarianJobTest, RunsTheCallbackWithTheLockedLibrary)
{
    const std::vector<Case> cases = {
        {"plain", false, false, false, Status::Status_Running, Status::Status_Success, 1},
        {"library gone", true, false, false, Status::Status_Running, Status::Status_Failed, 0},
        {"aborted first", false, true, false, Status::Status_Running, Status::Status_Aborted, 0},
        {"empty callback", false, false, true, Status::Status_Running, Status::Status_Success, 0},
        {"callback fails", false, false, false, Status::Status_Failed, Status::Status_Failed, 1},
    };
    zul::refptr<JobController> jobs = zul::make_ref<JobController>(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto library = std::make_unique<librarytest::SeededLibrary>(3);
        std::weak_ptr<librarian::Librarian> weak = library->librarian;
        int calls = 0;
        librarian::Librarian* seen = nullptr;
        LibrarianJob::Callback callback;
        if (!c.emptyCallback) {
            callback = [&, status = c.statusSetByCallback](librarian::Librarian& librarian,
                                                           LibrarianJob& job) {
                ++calls;
                seen = &librarian;
                if (status != Status::Status_Running)
                    job.setJobStatus(status);
            };
        }
        librarian::Librarian* expected = library->librarian.get();
        if (c.releaseLibrary)
            library.reset();
        auto job = QSharedPointer<LibrarianJob>::create(weak, std::move(callback));
        if (c.abortFirst)
            job->requestAbort();
        qbtest::LogCapture log;
        const QSharedPointer<JobEndBeacon> beacon = jobs->enqueueJob(job, "Library work");
        QSignalSpy done(beacon.data(), &JobEndBeacon::done);
        ASSERT_TRUE(!beacon->isActive() || done.wait(30000));
        EXPECT_EQ(job->status(), c.expected);
        EXPECT_EQ(calls, c.calls);
        if (calls) {
            EXPECT_EQ(seen, expected);
        }
        EXPECT_EQ(log.count(QtWarningMsg, "Failed to lock the Librarian."),
                  c.releaseLibrary ? 1 : 0);
    }
}
