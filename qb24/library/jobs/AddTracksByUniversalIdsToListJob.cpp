#include "library/jobs/AddTracksByUniversalIdsToListJob.h"

#include "library/jobs/DrivesInUseInterface.h"

#include "librarian/Database.h"
#include "librarian/Device.h"
#include "librarian/EListType.h"
#include "librarian/FilePaths.h"
#include "librarian/Librarian.h"
#include "librarian/List.h"
#include "librarian/Track.h"

AddTracksByUniversalIdsToListJob::AddTracksByUniversalIdsToListJob(
    int listType, std::vector<std::string> path, std::vector<qint64> universalIds,
    std::shared_ptr<librarian::Librarian> librarian)
    : m_listType(listType), m_path(std::move(path)), m_universalIds(std::move(universalIds)),
      m_librarian(std::move(librarian))
{}

AddTracksByUniversalIdsToListJob::~AddTracksByUniversalIdsToListJob() = default;

void AddTracksByUniversalIdsToListJob::runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread*)
{
    if (!m_librarian) {
        setStatus(Status_Failed);
        return;
    }
    // Every drive of the tracks is announced before the first track goes in.
    for (qint64 id : m_universalIds) {
        if (const auto track = m_librarian->getTrackByUniversalId(id)) {
            const QString root =
                librarian::deviceRootPathForPath(QString::fromStdString(track->absolutePath()));
            if (!m_drivePaths.contains(root)) {
                m_drivePaths.insert(root);
                if (drivesInUse())
                    drivesInUse()->addJobUsingDrive(self, root);
            }
        }
    }
    const std::size_t count = m_universalIds.size();
    float progress = 0.0f;
    for (qint64 id : m_universalIds) {
        if (abortFlag()) {
            setStatus(Status_Aborted);
            return;
        }
        const bool listKind = m_listType == librarian::Playlist || m_listType == librarian::Crate;
        const int rc = listKind ? addTrack(id) : 0;
        if (rc != 0) {
            m_result = rc;
            setStatus(Status_Failed);
            reportProgress(self, 1.0f);
            return;
        }
        progress += 1.0f / float(count);
        reportProgress(self, progress);
    }
    setStatus(Status_Success);
    reportProgress(self, 1.0f);
}

int AddTracksByUniversalIdsToListJob::addTrack(qint64 universalId)
{
    std::shared_ptr<librarian::Track> track = m_librarian->getTrackByUniversalId(universalId);
    if (!track)
        return NoSuchTrack;
    if (track->isExternalTrack.getValue()) {
        track = track->getExternalTrack(*m_librarian);
        if (!track)
            return ExternalTrackWithoutOrigin;
    }
    std::shared_ptr<librarian::Database> database = track->getDatabase();
    if (!database)
        return DatabaseGone;
    if ((database->getType() & m_databaseTypes) == 0) {
        if (const auto device = m_librarian->getDeviceOfDatabase(*database)) {
            database = device->getDatabase(m_databaseTypes);
            if (!database)
                return NoDatabaseOfKindOnDrive;
        }
    }
    const auto list = librarian::List::create();
    const int rc = database->getOrCreateListByPath(m_listType, m_path, false, -1, *list);
    if (rc != 0)
        return rc;
    list->subscribeToTrackCountChanges(m_librarian);
    return list->addTrack(track, -1, false, false);
}
