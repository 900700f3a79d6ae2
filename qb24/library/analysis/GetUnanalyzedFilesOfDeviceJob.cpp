#include "library/analysis/GetUnanalyzedFilesOfDeviceJob.h"

#include "librarian/Device.h"
#include "librarian/LibrarianOperations.h"
#include "librarian/TrackCollection.h"

GetUnanalyzedFilesOfDeviceJob::GetUnanalyzedFilesOfDeviceJob(
    std::shared_ptr<librarian::Device> device, bool countOnly)
    : m_device(std::move(device)), m_countOnly(countOnly)
{
    if (m_device)
        m_drivePath = m_device->rootPath();
}

GetUnanalyzedFilesOfDeviceJob::~GetUnanalyzedFilesOfDeviceJob() = default;

void GetUnanalyzedFilesOfDeviceJob::requestAbort()
{
    Job::requestAbort();
    m_interruptor.interrupt();
}

void GetUnanalyzedFilesOfDeviceJob::endAborted()
{
    setStatus(Status_Aborted);
    emit pathOfDriveFinished(m_drivePath);
    m_running.store(false);
}

void GetUnanalyzedFilesOfDeviceJob::runJob(ThreadWeaver::JobPointer, ThreadWeaver::Thread*)
{
    if (abortFlag()) {
        endAborted();
        return;
    }
    reportProgress(-1.0f);
    const std::shared_ptr<librarian::TrackCollection> tracks =
        m_device ? librarian::getUnanalyzedTracksOfDevice(m_device, m_interruptor) : nullptr;
    if (tracks) {
        m_found.store(tracks->size() > 0);
        if (abortFlag()) {
            endAborted();
            return;
        }
        if (m_countOnly) {
            emit numberToAnalyze(m_drivePath, int(tracks->size()));
        } else {
            QVector<int64_t> ids;
            for (long long id : tracks->getUniversalIds())
                ids.append(int64_t(id));
            emit tracksToAnalyze(ids);
        }
    }
    if (abortFlag()) {
        endAborted();
        return;
    }
    emit pathOfDriveFinished(m_drivePath);
    setStatus(Status_Success);
    m_running.store(false);
}
