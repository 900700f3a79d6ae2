#include "library/LibraryJobGlue.h"

#include "librarian/KeyIndex.h"
#include "librarian/KeyNames.h"
#include "librarian/PerformanceData.h"
#include "librarian/Track.h"
#include "library/UpdateTracksMetadataJob.h"
#include "tables/LoggingCategories.h"

#include <QFileInfo>

NewTrack newTrackForPath(const QString& path)
{
    const QString normalized = path.normalized(QString::NormalizationForm_C);
    const std::string fileName = QFileInfo(normalized).fileName().toStdString();
    std::shared_ptr<librarian::Track> track = librarian::Track::create();
    track->path.setValue(normalized.toStdString());
    track->filename.setValue(fileName);
    track->title.setValue(fileName);
    return NewTrack(track, librarian::PerformanceData::create());
}

int keyIndexOfText(const QString& text)
{
    const QString key = text.trimmed();
    if (key.isEmpty())
        return -1;
    // The name table is in wheel order; the track stores the key index.
    for (int block = 0; block < librarian::kKeyNameBlockCount; ++block) {
        for (int wheel = 0; wheel < librarian::kKeyCount; ++wheel) {
            if (librarian::keyName(block, wheel).compare(key, Qt::CaseInsensitive) == 0)
                return librarian::convertKeyIndex(wheel, librarian::KeyFormWheel,
                                                  librarian::KeyFormStoredIndex);
        }
    }
    return -1;
}

void updateMetadataOfBlankTrack(const std::shared_ptr<librarian::Librarian>& librarian,
                                const std::shared_ptr<librarian::Track>& track, int options)
{
    UpdateTracksMetadataJob job({track}, librarian, options);
    job.blockingExecute();
    if (job.status() == ThreadWeaver::JobInterface::Status_Success)
        return;
    if (track)
        qCWarning(lcBrellixDatabasePacking) << "Unable to filled blank track with meta data"
                                            << QString::fromStdString(track->absolutePath());
    else
        qCWarning(lcBrellixDatabasePacking) << "Unable to filled blank track with meta data";
}
