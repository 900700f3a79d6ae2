#include "library/jobs/RemoveTracksJob.h"

#include "librarian/Librarian.h"

#include <threadweaver/resourcerestrictionpolicy.h>

RemoveTracksJob::RemoveTracksJob(std::vector<long long> universalIds,
                                 std::shared_ptr<librarian::Librarian> librarian)
    : m_universalIds(std::move(universalIds)), m_librarian(std::move(librarian))
{}

RemoveTracksJob::~RemoveTracksJob() = default;

ThreadWeaver::QueuePolicy* RemoveTracksJob::queuePolicy()
{
    static ThreadWeaver::ResourceRestrictionPolicy policy(1);
    return &policy;
}

void RemoveTracksJob::runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread*)
{
    reportProgress(self, -1.0f);
    if (abortFlag()) {
        setStatus(Status_Aborted);
        return;
    }
    if (!m_librarian || !m_librarian->removeTracks(m_universalIds)) {
        setError(QStringLiteral("Remove tracks"),
                 QStringLiteral("Some tracks could not be removed from the library."));
        setStatus(Status_Failed);
        return;
    }
    reportProgress(self, 1.0f);
}
