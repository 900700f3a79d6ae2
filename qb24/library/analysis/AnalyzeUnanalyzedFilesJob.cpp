#include "library/analysis/AnalyzeUnanalyzedFilesJob.h"

#include "librarian/DatabaseInterruptor.h"
#include "librarian/Device.h"
#include "librarian/Librarian.h"
#include "librarian/LibrarianOperations.h"
#include "librarian/TrackCollection.h"

AnalyzeUnanalyzedFilesJob::AnalyzeUnanalyzedFilesJob(
    std::shared_ptr<librarian::Librarian> librarian, const zul::refptr<AnalysisQueue>& queue)
    : m_librarian(std::move(librarian)), m_queue(queue.get())
{}

AnalyzeUnanalyzedFilesJob::~AnalyzeUnanalyzedFilesJob() = default;

void AnalyzeUnanalyzedFilesJob::runJob(ThreadWeaver::JobPointer, ThreadWeaver::Thread*)
{
    reportProgress(0.0f);
    if (m_queue && m_librarian) {
        QVector<int64_t> ids;
        for (const std::weak_ptr<librarian::Device>& weak : m_librarian->getDevices()) {
            const std::shared_ptr<librarian::Device> device = weak.lock();
            if (!device)
                continue; // gone meanwhile
            const librarian::DatabaseInterruptor interruptor;
            const std::shared_ptr<librarian::TrackCollection> tracks =
                librarian::getUnanalyzedTracksOfDevice(device, interruptor);
            if (!tracks)
                continue;
            for (long long id : tracks->getUniversalIds())
                ids.append(int64_t(id));
        }
        // Checked again: the queue may have gone while the drives were read.
        if (AnalysisQueue* queue = m_queue.data())
            emit queue->addTracks(ids, AnalysisQueue::AnalyzeIfNeeded);
    }
    reportProgress(1.0f);
}
