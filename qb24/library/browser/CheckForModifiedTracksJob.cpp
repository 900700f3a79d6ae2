#include "library/browser/CheckForModifiedTracksJob.h"

#include "librarian/CopiedTrack.h"
#include "librarian/Database.h"
#include "librarian/Device.h"
#include "librarian/Librarian.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"
#include "library/jobs/DriveInUseScope.h"

CheckForModifiedTracksJob::CheckForModifiedTracksJob(
    std::shared_ptr<librarian::Device> device, std::shared_ptr<librarian::Librarian> librarian,
    QString displayName)
    : m_device(std::move(device)), m_librarian(std::move(librarian)),
      m_displayName(std::move(displayName))
{
    qRegisterMetaType<UniversalIds>("CheckForModifiedTracksJob::UniversalIds");
}

CheckForModifiedTracksJob::~CheckForModifiedTracksJob() = default;

void CheckForModifiedTracksJob::requestAbort()
{
    m_interruptor.interrupt();
    Job::requestAbort();
}

std::shared_ptr<librarian::Track>
CheckForModifiedTracksJob::findSourceTrack(librarian::DatabaseConnectionInterface& connection,
                                           const librarian::Track& track) const
{
    librarian::CopiedTrack copy;
    if (librarian::Database::getCopiedTrackByTrackId(track.id.getValue(), connection, copy) != 0)
        return nullptr;
    const std::shared_ptr<librarian::Database> source =
        m_librarian ? m_librarian->getDatabaseForUuid(copy.uuidOfSourceDatabase.getValue())
                    : nullptr;
    if (!source)
        return nullptr;
    return source->getTrackByUniversalId(
        source->getUniversalTrackId(copy.idOfTrackInSourceDatabase.getValue()));
}

void CheckForModifiedTracksJob::runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread*)
{
    if (!m_device || !m_librarian)
        return;
    const QString root =
        QString::fromStdString(m_librarian->getDeviceRootPath(m_device->rootPath()));
    const DriveInUseScope inUse(drivesInUse(), self, root);
    reportProgressMessage(self, QStringLiteral("Checking %1")
                                    .arg(m_displayName.isEmpty()
                                             ? QString::fromStdString(m_device->rootPath())
                                             : m_displayName));
    const std::shared_ptr<librarian::Database> main = m_device->getDatabase(1);
    if (!main)
        return;
    const std::shared_ptr<librarian::TrackCollection> modified =
        m_librarian->getAllModifiedTracksOfDevice(m_device, m_interruptor);
    const std::shared_ptr<librarian::DatabaseConnectionInterface> connection =
        main->getMetaDataConnection();
    if (!modified || !connection)
        return;
    for (unsigned i = 0; i < modified->size(); ++i) {
        if (abortFlag()) {
            setStatus(ThreadWeaver::JobInterface::Status_Aborted);
            return;
        }
        const std::shared_ptr<librarian::Track> track = modified->getTrackAt(i);
        if (track && findSourceTrack(*connection, *track))
            m_modifiedTracks.insert(track->getUniversalId());
    }
}
