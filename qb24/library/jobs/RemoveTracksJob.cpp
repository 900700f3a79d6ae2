#include "library/jobs/RemoveTracksJob.h"

#include "library/jobs/PackingFolderRules.h"

#include "librarian/CopiedTrack.h"
#include "librarian/Database.h"
#include "librarian/Device.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/Track.h"
#include "tables/LoggingCategories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    if (!m_librarian) {
        setStatus(Status_Failed);
        return;
    }
    const std::size_t count = m_universalIds.size();
    std::vector<PackedFile> files;
    // Only the tracks handled before an abort go: the others keep their rows (their copies were
    // not given a new origin).
    std::size_t handled = 0;
    for (; handled < count; ++handled) {
        if (abortFlag()) {
            setStatus(Status_Aborted);
            break;
        }
        prepareRemoval(m_universalIds[handled], files);
        reportProgress(self, float(handled + 1) / float(count));
        reportProgressMessage(self, QStringLiteral("%1 remaining").arg(count - handled));
    }
    const std::vector<long long> removed(m_universalIds.begin(),
                                         m_universalIds.begin() + std::ptrdiff_t(handled));
    // A refused removal is the user's to know (the tracks are still there).
    if (!removed.empty() && !m_librarian->removeTracks(removed)) {
        qCWarning(lcBrellixDatabase) << "Failed to delete tracks";
        setError(QStringLiteral("Remove tracks"),
                 QStringLiteral("Some tracks could not be removed from the library."));
        setStatus(Status_Failed);
        // The rows stay: so do their files.
        files.clear();
    }
    for (const PackedFile& file : files)
        deleteFile(file);
    reportProgress(self, 1.0f);
}

void RemoveTracksJob::prepareRemoval(long long universalId, std::vector<PackedFile>& files)
{
    std::shared_ptr<librarian::Track> track = m_librarian->getTrackByUniversalId(universalId);
    if (!track)
        return;
    const std::string path = track->absolutePath();
    if (track->trackType.getValue() == 2 && QFile::exists(QString::fromStdString(path))) {
        if (!QFile::remove(QString::fromStdString(path)))
            qCWarning(lcBrellixDatabase)
                << "Failed to delete file:" << QString::fromStdString(path);
    }
    if (track->isExternalTrack.getValue()) {
        track = track->getExternalTrack(*m_librarian);
        if (!track) {
            qCWarning(lcBrellixDatabase)
                << "Failed to get track origin" << QString::fromStdString(path);
            return;
        }
    }
    const std::shared_ptr<librarian::Database> database = track->getDatabase();
    if (!database)
        return;
    if (const auto lease = database->getMetaDataConnection()) {
        bool copied = false;
        if (librarian::Database::hasCopiedTrack(*lease, track->id.getValue(), copied) ==
                librarian::Success &&
            copied) {
            const std::shared_ptr<librarian::Device> device =
                m_librarian->getDeviceForPath(track->absolutePath());
            files.push_back(
                {track->absolutePath(), device ? PackingFolderRules::musicFolder(
                                                     QString::fromStdString(device->rootPath()))
                                               : QString()});
        }
    }
    promoteCopies(*track);
}

void RemoveTracksJob::promoteCopies(const librarian::Track& track)
{
    std::vector<long long> copies;
    if (m_librarian->findCopiesOfTrack(track, copies) != librarian::Success)
        return;
    const std::shared_ptr<librarian::Database> database = track.getDatabase();
    const int kind = database ? database->getType() : 0;
    std::shared_ptr<librarian::Track> origin;
    std::size_t next = 0;
    for (; next < copies.size() && !origin; ++next) {
        const std::shared_ptr<librarian::Track> copy =
            m_librarian->getTrackByUniversalId(copies[next]);
        if (!copy)
            continue;
        const std::shared_ptr<librarian::Database> copyDatabase = copy->getDatabase();
        if (!copyDatabase) {
            qCWarning(lcBrellixDatabase)
                << "Track has no database" << QString::fromStdString(track.absolutePath());
            continue;
        }
        if ((copyDatabase->getType() & kind) != 0)
            continue;
        // This copy stands alone from now on.
        copy->isExternalTrack.setValue(false);
        copy->uuidOfExternalDatabase.setFromVariant(
            librarian::ValueVariant(librarian::NullValue()));
        copy->idTrackInExternalDatabase.setFromVariant(
            librarian::ValueVariant(librarian::NullValue()));
        copy->update(true);
        origin = copy;
    }
    if (!origin)
        return;
    const std::shared_ptr<librarian::Database> originDatabase = origin->getDatabase();
    if (!originDatabase)
        return;
    const std::string uuid = originDatabase->getUuid();
    for (; next < copies.size(); ++next) {
        const std::shared_ptr<librarian::Track> copy =
            m_librarian->getTrackByUniversalId(copies[next]);
        if (!copy)
            continue;
        if (copy->uuidOfExternalDatabase.isNull() ||
            copy->uuidOfExternalDatabase.getValue() != uuid)
            copy->uuidOfExternalDatabase.setValue(uuid);
        if (copy->idTrackInExternalDatabase.isNull() ||
            copy->idTrackInExternalDatabase.getValue() != origin->id.getValue())
            copy->idTrackInExternalDatabase.setValue(origin->id.getValue());
        copy->update(true);
    }
}

void RemoveTracksJob::deleteFile(const PackedFile& file)
{
    const QString path = QString::fromStdString(file.path);
    if (!QFile::exists(path)) {
        qCWarning(lcBrellixDatabase).noquote()
            << "Unable to remove file " + path + " - File doesn't exist.";
        return;
    }
    if (!QFile::remove(path)) {
        qCWarning(lcBrellixDatabase).noquote() << "Failed to remove file " + path;
        return;
    }
    // The folders left empty go, up to (not including) the drive's music folder.
    if (file.stopFolder.isEmpty())
        return;
    const QString stop = QDir::cleanPath(file.stopFolder);
    QDir folder = QFileInfo(path).absoluteDir();
    while (QDir::cleanPath(folder.absolutePath()).startsWith(stop + QLatin1Char('/')) &&
           folder.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty()) {
        const QString name = folder.dirName();
        if (!folder.cdUp() || !folder.rmdir(name))
            break;
    }
}
