#include "library/UpdateTracksMetadataJob.h"

#include "didiro/readers/MetaDataReader.h"
#include "librarian/AlbumArt.h"
#include "librarian/Database.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/PerformanceData.h"
#include "librarian/Track.h"
#include "library/LibraryJobGlue.h"
#include "network/files/zulFileFactory.h"
#include "tables/LoggingCategories.h"

#include <QDateTime>
#include <QFileInfo>

#include <map>

#include <sys/stat.h>

namespace {

// The leading number of a text such as "7" or "7/12"; ok false when there is none.
int leadingInteger(const QString& text, bool* ok)
{
    return text.section(QLatin1Char('/'), 0, 0).trimmed().toInt(ok);
}

// The status-change time of the file (seconds since the epoch), else the creation time that
// QFileInfo reports.
long long creationTime(const QString& path)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) == 0)
        return static_cast<long long>(status.st_ctime);
    return QFileInfo(path).birthTime().toSecsSinceEpoch();
}

// The start (local time) of the current date in UTC, in seconds since the epoch.
long long startOfTodayUtc()
{
    return QDateTime(QDateTime::currentDateTimeUtc().date(), QTime(0, 0), Qt::LocalTime)
        .toSecsSinceEpoch();
}

} // namespace

UpdateTracksMetadataJob::UpdateTracksMetadataJob(
    std::vector<std::shared_ptr<librarian::Track>> tracks,
    const std::shared_ptr<librarian::Librarian>& librarian, int options)
    : m_tracks(std::move(tracks)), m_librarian(librarian), m_options(options)
{}

UpdateTracksMetadataJob::~UpdateTracksMetadataJob() = default;

std::vector<UpdateTracksMetadataJob::Update> UpdateTracksMetadataJob::pendingUpdates() const
{
    std::lock_guard<std::mutex> lock(m_pendingUpdatesMutex);
    return m_pendingUpdates;
}

void UpdateTracksMetadataJob::runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread* thread)
{
    Q_UNUSED(self);
    Q_UNUSED(thread);
    for (const std::shared_ptr<librarian::Track>& track : m_tracks) {
        if (abortFlag()) {
            setStatus(Status_Aborted);
            return;
        }
        updateTrackTask(track);
    }
    writeResultsToDatabase(pendingUpdates());
    if (abortFlag())
        setStatus(Status_Aborted);
}

void UpdateTracksMetadataJob::writeResultsToDatabase(const std::vector<Update>& results)
{
    if (results.empty() || abortFlag())
        return;
    reportProgressMessage(QStringLiteral("Writing tags info into database"));

    if ((m_options & NoAlbumArt) == 0) {
        for (const Update& result : results) {
            const std::shared_ptr<librarian::Track>& track = result.first;
            if (!track || track->getAlbumArtImage().empty() || track->idAlbumArt.getValue() != -1 ||
                !track->getDatabase())
                continue;
            const int rc = track->storeAlbumArt();
            if (rc != librarian::Success)
                qCWarning(lcBrellixDatabase).nospace()
                    << "Unable to insert album art in Serato database (" << rc << ")";
        }
    }

    // Rows grouped by the database of their track, in result order.
    using Database = std::shared_ptr<librarian::Database>;
    auto databaseOf = [](const Update& result) {
        return result.first ? result.first->getDatabase() : Database();
    };

    if ((m_options & NoPerformanceData) == 0) {
        std::map<Database, std::vector<librarian::MappingClassBase*>> rows;
        for (const Update& result : results) {
            const Database database = databaseOf(result);
            if (database && result.second && result.second->hasModifiedValues())
                rows[database].push_back(result.second.get());
        }
        for (const auto& [database, databaseRows] : rows) {
            auto lease = database->getPerformanceDataConnection();
            const int rc =
                lease ? librarian::MappingClassBase::insertChunkedRows(*lease, databaseRows)
                      : int(librarian::NoConnection);
            if (rc != librarian::Success)
                qCWarning(lcBrellixDatabase).nospace()
                    << "Unable to insert performance data in Serato database (" << rc << ")";
        }
    }

    if ((m_options & NoRowWriting) == 0) {
        std::map<Database, std::vector<std::shared_ptr<librarian::Track>>> tracks;
        for (const Update& result : results) {
            const Database database = databaseOf(result);
            if (database && result.first->hasModifiedValues())
                tracks[database].push_back(result.first);
        }
        for (const auto& [database, databaseTracks] : tracks) {
            auto lease = database->getMetaDataConnection();
            const int rc = lease ? librarian::updateTracks(*lease, databaseTracks)
                                 : int(librarian::NoConnection);
            if (rc != librarian::Success)
                qCWarning(lcBrellixDatabase).nospace()
                    << "Unable to update tracks in Serato database (" << rc << ")";
        }
    }
}

void UpdateTracksMetadataJob::updateTrackTask(const std::shared_ptr<librarian::Track>& track)
{
    if (abortFlag())
        return;
    if ((m_options & 3) != 0) {
        qCWarning(lcBrellixDatabase)
            << "UpdateTracksMetadataJob: the quick tag path is not available; options" << m_options;
        return;
    }
    std::shared_ptr<librarian::PerformanceData> performanceData = importTrackMetadata(track);
    if (!performanceData)
        return;
    std::lock_guard<std::mutex> lock(m_pendingUpdatesMutex);
    ++m_processedCount;
    if (!m_tracks.empty())
        reportProgress(float(m_processedCount) / float(m_tracks.size()));
    m_pendingUpdates.emplace_back(track, performanceData);
}

std::shared_ptr<librarian::PerformanceData>
UpdateTracksMetadataJob::importTrackMetadata(std::shared_ptr<librarian::Track> track)
{
    const std::shared_ptr<librarian::Librarian> librarian = m_librarian.lock();
    if (!librarian || !track)
        return librarian::PerformanceData::create();
    if (track->isExternalTrack.getValue()) {
        track = track->getExternalTrack(*librarian);
        if (!track)
            return librarian::PerformanceData::create();
    }
    const std::shared_ptr<zulFileFactory> fileFactory = librarian->getFileFactory();
    if (!fileFactory)
        return nullptr;
    const QString path = QString::fromStdString(track->absolutePath());
    TrackFileMetaData record;
    const int pictures =
        (m_options & NoAlbumArt) ? MetaDataReader::NoPictures : MetaDataReader::AllPictures;
    if (!MetaDataReader::readMetaData(path, *fileFactory, record, pictures))
        return nullptr;

    const QFileInfo info(path);
    const QString fileName = info.fileName();
    auto text = [](const QString& value) { return value.toStdString(); };

    track->title.setValue(text(record.title.isEmpty() ? fileName : record.title));
    if (!record.artist.isEmpty())
        track->artist.setValue(text(record.artist));
    if (!record.album.isEmpty())
        track->album.setValue(text(record.album));
    bool ok = false;
    if (!record.trackNumber.isEmpty()) {
        const int number = leadingInteger(record.trackNumber, &ok);
        if (ok)
            track->playOrder.setValue(number);
    }
    if (!record.bpm.isEmpty()) {
        const double bpm = record.bpm.trimmed().toDouble(&ok);
        if (ok && bpm > 0.0) {
            const int whole = static_cast<int>(bpm);
            track->bpm.setValue(whole);
            if (track->bpmAnalyzed.isNull())
                track->bpmAnalyzed.setValue(double(whole));
        }
    }
    if (!record.key.isEmpty())
        track->key.setValue(keyIndexOfText(record.key));
    if (!record.genre.isEmpty())
        track->genre.setValue(text(record.genre));
    if (!record.length.isEmpty() &&
        (track->lengthCalculated.isNull() || track->lengthCalculated.getValue() == 0 ||
         track->length.isNull())) {
        const double seconds = record.length.toDouble(&ok);
        if (ok)
            track->setLength(static_cast<int>(seconds));
    }
    if (!record.comment.isEmpty())
        track->comment.setValue(text(record.comment));
    if (!record.bitrate.isEmpty()) {
        const int bitrate = record.bitrate.trimmed().toInt(&ok);
        if (ok)
            track->bitrate.setValue(bitrate);
    }
    if (!record.year.isEmpty()) {
        const int year = leadingInteger(record.year, &ok);
        if (ok)
            track->year.setValue(year);
    }
    if (!record.label.isEmpty())
        track->label.setValue(text(record.label));
    if (!record.composer.isEmpty())
        track->composer.setValue(text(record.composer));
    if (!record.remixer.isEmpty())
        track->remixer.setValue(text(record.remixer));

    track->trackType.setValue(1);
    track->path.setValue(text(path.normalized(QString::NormalizationForm_C)));
    track->filename.setValue(text(fileName.normalized(QString::NormalizationForm_C)));
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    track->trackTypeText.setValue(text(dot < 0 ? fileName : fileName.mid(dot + 1)));
    if (track->fileBytes.isNull()) {
        const qlonglong bytes = record.fileBytes.toLongLong(&ok);
        if (ok)
            track->fileBytes.setValue(bytes);
    }
    track->dateCreated.setValue(creationTime(path));
    if (track->dateAdded.isNull())
        track->dateAdded.setValue(startOfTodayUtc());
    track->fileFound.setValue(info.exists());

    if ((m_options & NoAlbumArt) == 0) {
        if (!record.albumArt.isEmpty()) {
            const std::string hash = librarian::albumArtHash(
                reinterpret_cast<const unsigned char*>(record.albumArt.constData()),
                static_cast<std::size_t>(record.albumArt.size()));
            if (hash != track->getAlbumArtHash())
                track->setAlbumArt(
                    std::vector<unsigned char>(record.albumArt.begin(), record.albumArt.end()),
                    hash);
        } else if (!track->getAlbumArtHash().empty()) {
            track->setAlbumArt({}, std::string());
            track->idAlbumArt.setValue(-1);
        }
    }
    if (!track->addedByBrowser.getValue())
        track->addedByBrowser.setValue(true);

    // The performance data (markers of other DJ software) comes with the quick path.
    return librarian::PerformanceData::create();
}
