#include "didiro/librarytrack/LibrarianController.h"

#include "didiro/readers/MetaDataReader.h"
#include "librarian/Database.h"
#include "librarian/Librarian.h"
#include "librarian/Track.h"
#include "tables/LoggingCategories.h"

#include <QRunnable>

#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>

namespace {

// The track a row update is meant for: an external-track entry stands for another one.
std::shared_ptr<librarian::Track> resolvedTrack(librarian::Librarian& library, int64_t universalId)
{
    std::shared_ptr<librarian::Track> track = library.getTrackByUniversalId(universalId);
    if (track && track->isExternalTrack.getValue()) {
        if (std::shared_ptr<librarian::Track> target = track->getExternalTrack(library))
            return target;
    }
    return track;
}

// Sets the column of a role; false for a value that does not convert or an unknown role.
bool setByRole(librarian::Track& track, int role, const QVariant& value)
{
    auto text = [&value](std::string& out) {
        if (!value.isValid() || !value.canConvert<QString>())
            return false;
        out = value.toString().toStdString();
        return true;
    };
    auto integer = [&value](int& out) {
        bool ok = false;
        out = value.toInt(&ok);
        return value.isValid() && !value.isNull() && ok;
    };
    std::string s;
    int n = 0;
    switch (role) {
    case LibrarianController::SongRole: return text(s) && (track.title.setValue(s), true);
    case LibrarianController::ArtistRole: return text(s) && (track.artist.setValue(s), true);
    case LibrarianController::AlbumRole: return text(s) && (track.album.setValue(s), true);
    case LibrarianController::CommentRole: return text(s) && (track.comment.setValue(s), true);
    case LibrarianController::GenreRole: return text(s) && (track.genre.setValue(s), true);
    case LibrarianController::KeyRole: return integer(n) && (track.key.setValue(n), true);
    case LibrarianController::RatingRole: return integer(n) && (track.rating.setValue(n), true);
    default: return false;
    }
}

TagLib::String tagText(const QVariant& value)
{
    return TagLib::String(value.toString().toUtf8().constData(), TagLib::String::UTF8);
}

// Writes one field into the file's tags; true when the file was saved or nothing was to write.
bool writeTag(const QString& path, int field, const QVariant& value)
{
    switch (field) {
    case LibrarianController::ArtistField:
    case LibrarianController::TitleField:
    case LibrarianController::AlbumField:
    case LibrarianController::KeyField:
    case LibrarianController::GenreField:
    case LibrarianController::CommentField: break;
    default: return true;
    }
    if (!value.isValid() || !value.canConvert<QString>())
        return false;
    const QByteArray file = path.toUtf8();
    TagLib::FileRef ref(file.constData(), false);
    if (ref.isNull() || !ref.tag())
        return false;
    TagLib::Tag* tag = ref.tag();
    switch (field) {
    case LibrarianController::ArtistField: tag->setArtist(tagText(value)); break;
    case LibrarianController::TitleField: tag->setTitle(tagText(value)); break;
    case LibrarianController::AlbumField: tag->setAlbum(tagText(value)); break;
    case LibrarianController::GenreField: tag->setGenre(tagText(value)); break;
    case LibrarianController::CommentField: tag->setComment(tagText(value)); break;
    case LibrarianController::KeyField: {
        TagLib::PropertyMap properties = ref.file()->properties();
        properties.replace("INITIALKEY", TagLib::StringList(tagText(value)));
        ref.file()->setProperties(properties);
        break;
    }
    default: break;
    }
    return ref.save();
}

} // namespace

LibrarianController::LibrarianController(std::shared_ptr<librarian::Librarian> librarian,
                                         QObject* parent)
    : QObject(parent), m_librarian(std::move(librarian))
{
    m_updates.setMaxThreadCount(1);
}

LibrarianController::~LibrarianController()
{
    m_updates.waitForDone();
}

void LibrarianController::updateMetaData(int64_t universalId, int role, const QVariant& value)
{
    std::shared_ptr<librarian::Librarian> library = m_librarian;
    m_updates.start(QRunnable::create([library, universalId, role, value] {
        int rc = 1;
        if (std::shared_ptr<librarian::Track> track =
                library ? resolvedTrack(*library, universalId) : nullptr) {
            if (setByRole(*track, role, value)) {
                if (track->packed.getValue() && !track->packedMetaDataChanged.getValue())
                    track->packedMetaDataChanged.setValue(true);
                rc = track->update(true);
            }
        } else {
            qCWarning(lcBrellixLibrarian)
                << "Failed to retrieve referenced track for universal id:" << universalId;
        }
        if (rc != 0)
            qCWarning(lcBrellixLibrarian)
                << "Failed updating meta data for universal id:" << universalId << ", error code"
                << rc;
    }));
}

void LibrarianController::updateMetaData(const QString& path, int field, const QVariant& value)
{
    if (!m_writeTagsToFiles)
        return;
    m_updates.start(QRunnable::create([path, field, value] {
        if (!writeTag(path, field, value))
            qCWarning(lcMetadataReaderTaglib) << "Failed updating the tags of" << path;
    }));
}

void LibrarianController::setDeviceChanging(bool changing)
{
    if (m_deviceChanging == changing)
        return;
    m_deviceChanging = changing;
    emit isDeviceChangingChanged();
}

bool LibrarianController::waitForUpdates(int msecs)
{
    return m_updates.waitForDone(msecs);
}

void LibrarianController::reimportTracksMetadata(QVector<int64_t> universalIdsOfTracks, bool silent)
{
    Q_UNUSED(silent);
    if (universalIdsOfTracks.isEmpty() || !m_librarian)
        return;
    std::shared_ptr<librarian::Librarian> library = m_librarian;
    m_updates.start(QRunnable::create([library, universalIdsOfTracks] {
        for (int64_t universalId : universalIdsOfTracks) {
            std::shared_ptr<librarian::Track> track = resolvedTrack(*library, universalId);
            if (!track || !library->getFileFactory())
                continue;
            TrackFileMetaData tags;
            const QString path = QString::fromStdString(track->absolutePath());
            if (!MetaDataReader::readMetaData(path, *library->getFileFactory(), tags,
                                              MetaDataReader::NoPictures))
                continue;
            track->title.setValue(tags.title.toStdString());
            track->artist.setValue(tags.artist.toStdString());
            track->album.setValue(tags.album.toStdString());
            track->genre.setValue(tags.genre.toStdString());
            bool ok = false;
            const double bpm = tags.bpm.toDouble(&ok);
            if (ok && bpm > 0.0 && bpm < 1000.0)
                track->bpm.setValue(int(bpm + 0.5));
            const int rc = track->update(true);
            if (rc != 0)
                qCWarning(lcBrellixLibrarian)
                    << "Failed to re-import the tags of" << path << "error code" << rc;
        }
    }));
}
