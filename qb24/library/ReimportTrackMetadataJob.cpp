#include "library/ReimportTrackMetadataJob.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/Track.h"
#include "librarian/ValueVariant.h"
#include "library/UpdateTracksMetadataJob.h"
#include "tables/LoggingCategories.h"

#include <QFileInfo>

#include <optional>

namespace {

// Null in the row object, not marked for writing (the file provides the value).
void clearUnmarked(librarian::ValueBase& value)
{
    const bool changed = value.isChanged();
    value.setFromVariant(librarian::ValueVariant(librarian::NullValue()));
    value.setChanged(changed);
}

bool isPackedCopy(const librarian::Track& track)
{
    const std::shared_ptr<librarian::Database> database = track.getDatabase();
    const auto lease = database ? database->getMetaDataConnection() : nullptr;
    bool copied = false;
    return lease &&
           librarian::Database::hasCopiedTrack(*lease, track.id.getValue(), copied) ==
               librarian::Success &&
           copied;
}

} // namespace

ReimportTrackMetadataJob::ReimportTrackMetadataJob(QVector<qint64> universalIds,
                                                   std::shared_ptr<librarian::Librarian> librarian,
                                                   bool importKeys)
    : m_librarian(std::move(librarian)), m_universalIds(std::move(universalIds)),
      m_importKeys(importKeys)
{}

ReimportTrackMetadataJob::~ReimportTrackMetadataJob() = default;

void ReimportTrackMetadataJob::runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread*)
{
    if (!m_librarian)
        return;
    // An external-track entry stands for the track it refers to.
    QVector<qint64> ids = m_universalIds;
    for (qint64& id : ids) {
        const std::shared_ptr<librarian::Track> track = m_librarian->getTrackByUniversalId(id);
        if (track && track->isExternalTrack.getValue()) {
            if (const auto referred = track->getExternalTrack(*m_librarian))
                id = referred->getUniversalId();
        }
    }
    const int count = ids.size();
    int remaining = count;
    for (int i = 0; i < count; ++i) {
        if (abortFlag()) {
            setStatus(Status_Aborted);
            return;
        }
        std::shared_ptr<librarian::Track> track = m_librarian->getTrackByUniversalId(ids[i]);
        if (track && track->isExternalTrack.getValue())
            track = track->getExternalTrack(*m_librarian);
        if (track) {
            // What the library keeps.
            const std::string path = track->path.getValue();
            const std::string filename = track->filename.getValue();
            const int rating = track->rating.getValue();
            const int key = track->key.isNull() ? -1 : track->key.getValue();
            const bool analysed = !track->analyzed.isNull() && track->analyzed.getValue();
            std::optional<int> length;
            if (analysed && !track->length.isNull())
                length = track->length.getValue();
            const double bpmAnalyzed = analysed ? track->bpmAnalyzed.getValue() : 0.0;
            track->bpmAnalyzed.setFromVariant(librarian::ValueVariant(librarian::NullValue()));

            // What the file provides.
            for (librarian::Track::TextCategory* text :
                 std::initializer_list<librarian::Track::TextCategory*>{
                     &track->title, &track->artist, &track->album, &track->genre, &track->comment,
                     &track->label, &track->composer, &track->remixer, &track->albumArtAddress,
                     &track->trackTypeText}) {
                text->setValue(std::string());
            }
            track->key.setValue(-1);
            track->rating.setValue(0);
            track->controllerCompatibility.setValue(2);
            for (librarian::ValueBase* value : std::initializer_list<librarian::ValueBase*>{
                     &track->playOrder, &track->length, &track->bpm, &track->year, &track->bitrate,
                     &track->fileBytes}) {
                clearUnmarked(*value);
            }

            UpdateTracksMetadataJob reading({track}, m_librarian,
                                            UpdateTracksMetadataJob::NoPerformanceData |
                                                UpdateTracksMetadataJob::NoRowWriting);
            reading.blockingExecute();
            if (abortFlag()) {
                setStatus(Status_Aborted);
                return;
            }

            track->rating.setValue(rating);
            if (length)
                track->setLength(*length);
            const bool fileHasKey = !track->key.isNull() && track->key.getValue() != -1;
            if (!m_importKeys || (!fileHasKey && analysed))
                track->key.setValue(key);
            if (bpmAnalyzed != 0.0)
                track->bpmAnalyzed.setValue(bpmAnalyzed);
            if (isPackedCopy(*track) &&
                (track->packedMetaDataChanged.isNull() || !track->packedMetaDataChanged.getValue()))
                track->packedMetaDataChanged.setValue(true);
            track->path.setValue(path);
            track->filename.setValue(filename);
            const QFileInfo file(QString::fromStdString(track->absolutePath()));
            if (file.exists())
                track->fileBytes.setValue(file.size());
            const int rc = track->update(true);
            if (rc != 0) {
                qCWarning(lcBrellixDatabase)
                    << "Failed to save meta data for file:"
                    << QString::fromStdString(track->absolutePath()) << ", error code:" << rc;
            }
        }
        reportProgress(self, float(i) / float(count));
        reportProgressMessage(self, QStringLiteral("%1 remaining").arg(remaining));
        --remaining;
    }
}
