#include "library/jobs/LibrarianJob.h"

#include "tables/LoggingCategories.h"

LibrarianJob::LibrarianJob(std::weak_ptr<librarian::Librarian> librarian, Callback callback)
    : m_needsLibrarian(true), m_librarian(std::move(librarian)), m_callback(std::move(callback))
{}

LibrarianJob::LibrarianJob(std::function<int()> work)
    : m_needsLibrarian(false), m_work(std::move(work))
{}

LibrarianJob::~LibrarianJob() = default;

void LibrarianJob::runWithLibrarian(librarian::Librarian& librarian)
{
    if (m_callback)
        m_callback(librarian, *this);
}

void LibrarianJob::runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread*)
{
    if (!m_needsLibrarian) {
        if (abortFlag()) {
            setStatus(Status_Aborted);
            return;
        }
        reportProgress(self, -1.0f);
        const int rc = m_work ? m_work() : 0;
        m_resultCode = rc;
        setStatus(rc == 0 ? Status_Success : Status_Failed);
        return;
    }
    const std::shared_ptr<librarian::Librarian> librarian = m_librarian.lock();
    if (!librarian) {
        qCWarning(lcBrellixDatabase) << "Failed to lock the Librarian.";
        setStatus(Status_Failed);
        return;
    }
    if (abortFlag()) {
        setStatus(Status_Aborted);
        return;
    }
    runWithLibrarian(*librarian);
}
