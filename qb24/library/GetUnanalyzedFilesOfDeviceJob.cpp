#include "library/GetUnanalyzedFilesOfDeviceJob.h"

#include "librarian/Device.h"
#include "librarian/LibrarianOperations.h"
#include "librarian/TrackCollection.h"

#include <QMetaType>

#include <limits>

GetUnanalyzedFilesOfDeviceJob::GetUnanalyzedFilesOfDeviceJob(
    std::shared_ptr<librarian::Device> device, bool countOnly)
    : m_device(std::move(device)), m_countOnly(countOnly)
{
    // The signals cross to the idle thread.
    static const bool registered = [] {
        qRegisterMetaType<std::string>("std::string");
        qRegisterMetaType<QVector<int64_t>>("QVector<int64_t>");
        return true;
    }();
    (void)registered;
}

GetUnanalyzedFilesOfDeviceJob::~GetUnanalyzedFilesOfDeviceJob() = default;

void GetUnanalyzedFilesOfDeviceJob::requestAbort()
{
    Job::requestAbort();
    m_interruptor.interrupt();
}

std::string GetUnanalyzedFilesOfDeviceJob::drivePath() const
{
    return m_device ? m_device->rootPath() : std::string();
}

void GetUnanalyzedFilesOfDeviceJob::endAborted()
{
    setStatus(Status_Aborted);
    finish();
}

void GetUnanalyzedFilesOfDeviceJob::finish()
{
    // Cleared before the signal: its receiver on the idle thread drops the ended scans, and a
    // scan still marked running would stay registered for good.
    m_running.store(false);
    emit pathOfDriveFinished(drivePath());
}

void GetUnanalyzedFilesOfDeviceJob::runJob(ThreadWeaver::JobPointer, ThreadWeaver::Thread*)
{
    struct ClearRunning
    {
        std::atomic<bool>& running;
        ~ClearRunning() { running.store(false); }
    } clearRunning{m_running}; // also when the query throws

    if (abortFlag()) {
        endAborted();
        return;
    }
    reportProgress(-1.0f);

    std::shared_ptr<librarian::TrackCollection> collection;
    if (m_device)
        collection = librarian::getUnanalyzedTracksOfDevice(m_device, m_interruptor);
    if (collection) {
        m_found.store(collection->size() > 0);
        if (abortFlag()) {
            endAborted();
            return;
        }
        if (m_countOnly) {
            const unsigned size = collection->size();
            emit numberToAnalyze(drivePath(),
                                 int(std::min<unsigned>(size, std::numeric_limits<int>::max())));
        } else {
            const std::vector<long long> ids = collection->getUniversalIds();
            QVector<int64_t> tracks;
            tracks.reserve(int(ids.size()));
            for (long long id : ids)
                tracks.append(int64_t(id));
            emit tracksToAnalyze(tracks);
        }
    }
    if (abortFlag()) {
        endAborted();
        return;
    }
    setStatus(Status_Success);
    finish();
}
