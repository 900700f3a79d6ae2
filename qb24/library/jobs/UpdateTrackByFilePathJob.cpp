#include "library/jobs/UpdateTrackByFilePathJob.h"

#include "librarian/Librarian.h"
#include "librarian/PerformanceData.h"
#include "librarian/Track.h"
#include "tables/LoggingCategories.h"

#include <algorithm>
#include <cmath>
#include <limits>

UpdateTrackByFilePathJob::UpdateTrackByFilePathJob(std::weak_ptr<librarian::Librarian> librarian,
                                                   QString path, double bpm, bool onlyAnalyzed)
    : m_librarian(std::move(librarian)), m_path(std::move(path)), m_bpm(bpm),
      m_onlyAnalyzed(onlyAnalyzed)
{}

UpdateTrackByFilePathJob::~UpdateTrackByFilePathJob() = default;

bool UpdateTrackByFilePathJob::isEquivalent(const IdempotentJob* other) const
{
    const auto* job = dynamic_cast<const UpdateTrackByFilePathJob*>(other);
    return job && job->m_path == m_path && job->m_bpm == m_bpm &&
           job->m_onlyAnalyzed == m_onlyAnalyzed;
}

bool UpdateTrackByFilePathJob::sameTempo(double stored, double tempo)
{
    const double difference = std::fabs(stored - tempo);
    if (difference < std::numeric_limits<double>::epsilon())
        return true;
    const double larger = std::max(std::fabs(stored), std::fabs(tempo));
    return larger != 0.0 && difference / larger <= 1e-5;
}

void UpdateTrackByFilePathJob::work(ThreadWeaver::JobPointer self, ThreadWeaver::Thread*)
{
    const std::shared_ptr<librarian::Librarian> librarian = m_librarian.lock();
    if (!librarian) {
        setStatus(Status_Failed);
        return;
    }
    const std::shared_ptr<librarian::Track> track = librarian->getTrackByPath(
        m_path.normalized(QString::NormalizationForm_C).toUtf8().toStdString());
    if (!track) {
        reportProgress(self, 1.0f);
        return;
    }
    if (m_onlyAnalyzed) {
        const auto performance =
            librarian->getPerformanceDataByUniversalId(track->getUniversalId());
        if (!performance || !performance->isAnalyzed.getValue()) {
            setStatus(Status_Failed);
            return;
        }
    }
    if (!sameTempo(track->bpmAnalyzed.getValue(), m_bpm))
        track->bpmAnalyzed.setValue(m_bpm);
    if (track->update(true) != 0) {
        qCWarning(lcBrellixDatabase) << "Failed to update analyzed bpm of track:"
                                     << QString::fromStdString(track->path.getValue());
        setStatus(Status_Failed);
        return;
    }
    reportProgress(self, 1.0f);
}
