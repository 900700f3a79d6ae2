#include "library/jobs/LibrarianJob.h"

LibrarianJob::LibrarianJob(std::function<int()> work) : m_work(std::move(work)) {}

LibrarianJob::~LibrarianJob() = default;

void LibrarianJob::runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread*)
{
    if (abortFlag()) {
        setStatus(Status_Aborted);
        return;
    }
    reportProgress(self, -1.0f);
    const int rc = m_work ? m_work() : 0;
    m_resultCode = rc;
    setStatus(rc == 0 ? Status_Success : Status_Failed);
}
