#include "library/jobs/FileExistsUpdateJob.h"

#include "library/jobs/DriveInUseScope.h"

#include "librarian/Device.h"
#include "librarian/Librarian.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"
#include "tables/LoggingCategories.h"

#include <QFile>

FileExistsUpdateJob::FileExistsUpdateJob(std::shared_ptr<librarian::TrackCollection> collection,
                                         std::shared_ptr<librarian::Librarian> librarian)
    : m_collection(std::move(collection)), m_librarian(std::move(librarian))
{}

FileExistsUpdateJob::~FileExistsUpdateJob() = default;

void FileExistsUpdateJob::requestAbort()
{
    Job::requestAbort();
}

void FileExistsUpdateJob::runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread*)
{
    QString root;
    if (m_collection) {
        if (const std::shared_ptr<librarian::Device> device = m_collection->getDevice())
            root = QString::fromStdString(device->rootPath());
    }
    DriveInUseScope drives(drivesInUse(), self, root);

    std::vector<qint64> available;
    std::vector<qint64> missing;
    available.reserve(kBatch);
    missing.reserve(kBatch);
    for (unsigned i = 0; m_collection && m_librarian && i < m_collection->size(); ++i) {
        reportFilesRemaining(self, i, m_collection->size(), kBatch);
        if (abortFlag())
            break;
        const long long universalId = m_collection->getUniversalIdAt(i);
        const std::shared_ptr<librarian::Track> track =
            universalId == -1 ? nullptr : m_librarian->getTrackByUniversalId(universalId);
        // One track that cannot be read does not end the check of the others.
        if (!track) {
            qCWarning(lcBrellixMissingfiles)
                << "Skipping a track in the missing files check as retrieving it failed.";
            continue;
        }
        const QString path = QString::fromStdString(track->absolutePath());
        qCDebug(lcBrellixMissingfiles) << "Checking track:" << path;
        const bool isNetwork =
            path.startsWith(QLatin1String("net://")) || path.startsWith(QLatin1String("/net:/"));
        const bool exists = QFile::exists(path);
        const bool found = isNetwork || exists;
        qCDebug(lcBrellixMissingfiles) << "Exists:" << found << " (exists physically:" << exists
                                       << ", isNfs:" << isNetwork << ")";
        const bool known = !track->fileFound.isNull() && track->fileFound.getValue();
        if (found != known)
            (found ? available : missing).push_back(universalId);
        if (i % kBatch == 0) {
            flush(available, true);
            flush(missing, false);
        }
    }
    flush(available, true);
    flush(missing, false);
    setStatus(abortFlag() ? Status_Aborted : Status_Success);
}

void FileExistsUpdateJob::flush(std::vector<qint64>& batch, bool available)
{
    if (batch.empty() || abortFlag())
        return;
    const std::vector<long long> ids(batch.begin(), batch.end());
    if (m_librarian->setFileAvailability(ids, available) != 0)
        qCWarning(lcBrellixMissingfiles) << "Unable to update file availability";
    batch.clear();
}
