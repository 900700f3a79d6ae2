#include "library/jobs/ResetPlayedTracksJob.h"

#include "library/jobs/DriveInUseScope.h"

#include "librarian/Librarian.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"

ResetPlayedTracksJob::ResetPlayedTracksJob(std::shared_ptr<librarian::Librarian> librarian)
    : m_librarian(std::move(librarian))
{}

ResetPlayedTracksJob::~ResetPlayedTracksJob() = default;

void ResetPlayedTracksJob::runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread*)
{
    DriveInUseScope drives(drivesInUse(), self, QString());
    reportProgressMessage(self, QStringLiteral("Resetting played state..."));
    reportProgress(self, -1.0f);
    if (!m_librarian)
        return;

    // The main, file-system and iTunes databases.
    const std::shared_ptr<librarian::TrackCollection> tracks = m_librarian->getAllTracks(7, 0);
    for (unsigned i = 0; i < tracks->size(); ++i) {
        reportFilesRemaining(self, i, tracks->size(), kProgressStep);
        if (abortFlag())
            break;
        const long long universalId = tracks->getUniversalIdAt(i);
        std::shared_ptr<librarian::Track> track =
            universalId == -1 ? nullptr : m_librarian->getTrackByUniversalId(universalId);
        if (!track || track->played.isNull() || !track->played.getValue())
            continue;
        if (track->isExternalTrack.getValue()) {
            if (std::shared_ptr<librarian::Track> referred = track->getExternalTrack(*m_librarian))
                track = referred;
        }
        track->played.setValue(false);
        track->update(true);
    }
    setStatus(abortFlag() ? Status_Aborted : Status_Success);
}
