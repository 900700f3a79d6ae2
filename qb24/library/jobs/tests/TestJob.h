// TestJob: a job whose behaviour a library test chooses (finish, throw, fail with a report, or
// hold until released or aborted), shared by the tests of the job controller and of the
// controllers that queue jobs. Created on the test's thread, run on a job-controller worker.
#pragma once

#include "library/jobs/DrivesInUseInterface.h"
#include "library/jobs/Job.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include <boost/exception/errinfo_errno.hpp>
#include <boost/exception/info.hpp>

namespace librarytest {

// Not a std::exception: only the Boost side tells what happened.
struct DiskFault
{};

// A job whose behaviour the test chooses; it can hold until released or aborted.
class TestJob : public Job
{
public:
    enum Kind { Finish, Throw, ThrowBoost, FailWithReport, HoldUntilAbortOrRelease };

    explicit TestJob(Kind kind, QString drive = QString()) : m_kind(kind), m_drive(std::move(drive))
    {}

    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_condition.notify_all();
    }
    void requestAbort() override
    {
        Job::requestAbort();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_condition.notify_all();
    }
    bool waitUntilRunning()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_condition.wait_for(lock, std::chrono::seconds(30), [this] { return m_running; });
    }
    bool ran() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_running;
    }

protected:
    void runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread*) override
    {
        if (!m_drive.isEmpty())
            drivesInUse()->addJobUsingDrive(self, m_drive);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_running = true;
        m_condition.notify_all();
        switch (m_kind) {
        case Finish: break;
        case Throw: throw std::runtime_error("disk on fire");
        case ThrowBoost: throw boost::enable_error_info(DiskFault()) << boost::errinfo_errno(28);
        case FailWithReport:
            setError("Import tracks", "The drive is full");
            setStatus(Status_Failed);
            break;
        case HoldUntilAbortOrRelease:
            m_condition.wait(lock, [this] { return m_released || abortFlag(); });
            if (abortFlag())
                setStatus(Status_Aborted);
            break;
        }
    }

private:
    const Kind m_kind;
    const QString m_drive;
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_running = false;
    bool m_released = false;
};

} // namespace librarytest
