#include "library/jobs/MetaDataUpdateJob.h"

#include "library/jobs/DriveInUseScope.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/Track.h"
#include "network/files/zulFileFactory.h"
#include "network/files/zulFileLocker.h"
#include "tables/LoggingCategories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {

bool toText(const QVariant& value, std::string& text)
{
    if (!value.isValid() || !value.canConvert<QString>())
        return false;
    text = value.toString().toStdString();
    return true;
}

bool toInteger(const QVariant& value, int& number)
{
    bool ok = false;
    if (value.isValid() && !value.isNull() && value.canConvert<int>())
        number = value.toInt(&ok);
    return ok;
}

bool toUnsigned(const QVariant& value, unsigned& number)
{
    bool ok = false;
    if (value.isValid() && !value.isNull() && value.canConvert<uint>())
        number = value.toUInt(&ok);
    return ok;
}

bool toInteger64(const QVariant& value, long long& number)
{
    bool ok = false;
    if (value.isValid() && !value.isNull() && value.canConvert<qlonglong>())
        number = value.toLongLong(&ok);
    return ok;
}

// Sets the column the role names; false for a failed conversion or a role outside the table.
bool setTrackColumn(librarian::Track& track, int role, const QVariant& value)
{
    using Role = MetaDataUpdateJob::Role;
    std::string text;
    int number = 0;
    long long number64 = 0;
    switch (role) {
    case Role::SongRole: return toText(value, text) && (track.title.setValue(text), true);
    case Role::ArtistRole: return toText(value, text) && (track.artist.setValue(text), true);
    case Role::AlbumRole: return toText(value, text) && (track.album.setValue(text), true);
    case Role::CommentRole: return toText(value, text) && (track.comment.setValue(text), true);
    case Role::GenreRole: return toText(value, text) && (track.genre.setValue(text), true);
    case Role::LabelRole: return toText(value, text) && (track.label.setValue(text), true);
    case Role::ComposerRole: return toText(value, text) && (track.composer.setValue(text), true);
    case Role::RemixerRole: return toText(value, text) && (track.remixer.setValue(text), true);
    case Role::KeyRole: return toInteger(value, number) && (track.key.setValue(number), true);
    case Role::RatingRole: return toInteger(value, number) && (track.rating.setValue(number), true);
    case Role::TrackNumberRole:
        return toInteger(value, number) && (track.playOrder.setValue(number), true);
    case Role::YearRole: return toInteger(value, number) && (track.year.setValue(number), true);
    case Role::FileBytesRole:
        return toInteger64(value, number64) && (track.fileBytes.setValue(number64), true);
    default: return false;
    }
}

// The ID3v2 frame a field code writes; empty for the fields of the main tag.
TagLib::ByteVector frameOfField(int field)
{
    using Field = MetaDataUpdateJob::TagField;
    switch (field) {
    case Field::BpmField: return "TBPM";
    case Field::KeyField: return "TKEY";
    case Field::LabelField: return "TPUB";
    case Field::ComposerField: return "TCOM";
    case Field::RemixerField: return "TPE4";
    default: return {};
    }
}

bool writesSomething(int field)
{
    using Field = MetaDataUpdateJob::TagField;
    switch (field) {
    case Field::ArtistField:
    case Field::TitleField:
    case Field::AlbumField:
    case Field::TrackNumberField:
    case Field::GenreField:
    case Field::CommentField:
    case Field::YearField: return true;
    default: return !frameOfField(field).isEmpty();
    }
}

// Copies the whole file through its open handle into `target`, in blocks.
bool copyInto(zulFile& source, QFile& target)
{
    if (!source.seek(0))
        return false;
    std::vector<char> block(1 << 20);
    for (;;) {
        const qint64 read = source.read(block.data(), qint64(block.size()));
        if (read < 0)
            return false;
        if (read == 0)
            return true;
        if (target.write(block.data(), read) != read)
            return false;
    }
}

} // namespace

MetaDataUpdateJob::MetaDataUpdateJob(std::shared_ptr<zulFileFactory> fileFactory,
                                     std::shared_ptr<librarian::Librarian> librarian, Track track,
                                     int metaDataField, QVariant value)
    : m_fileFactory(std::move(fileFactory)), m_librarian(std::move(librarian)),
      m_track(std::move(track)), m_field(metaDataField), m_value(std::move(value))
{}

MetaDataUpdateJob::~MetaDataUpdateJob() = default;

void MetaDataUpdateJob::runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread*)
{
    DriveInUseScope drives(drivesInUse(), self, QString());
    reportProgressMessage(self, QStringLiteral("Updating..."));
    reportProgress(self, -1.0f);

    if (const qint64* universalId = std::get_if<qint64>(&m_track)) {
        if (updateLibrary(*universalId)) {
            setStatus(Status_Success);
            return;
        }
        qCWarning(lcBrellixDatabase)
            << "Failed updating meta data for universal id:" << *universalId << ", error code"
            << m_libraryError;
        setError(QStringLiteral("Metadata update"), QStringLiteral("Failed"));
        setStatus(Status_Failed);
        return;
    }
    const QString& path = std::get<QString>(m_track);
    if (updateFile(path)) {
        setStatus(Status_Success);
        return;
    }
    setError(QStringLiteral("Metadata update"), QStringLiteral("Failed for ") + path);
    setStatus(Status_Failed);
}

bool MetaDataUpdateJob::updateLibrary(qint64 universalId)
{
    m_libraryError = 1;
    std::shared_ptr<librarian::Track> track =
        m_librarian ? m_librarian->getTrackByUniversalId(universalId) : nullptr;
    if (!track) {
        qCWarning(lcBrellixDatabase)
            << "Failed to retrieve referenced track for universal id:" << universalId;
        return false;
    }
    if (track->isExternalTrack.getValue()) {
        if (std::shared_ptr<librarian::Track> referred = track->getExternalTrack(*m_librarian))
            track = referred;
    }
    if (!setTrackColumn(*track, m_field, m_value))
        return false;

    // A packed copy carries the mark that its metadata changed since it was packed.
    if (const std::shared_ptr<librarian::Database> database = track->getDatabase()) {
        if (const auto lease = database->getMetaDataConnection()) {
            bool copied = false;
            if (librarian::Database::hasCopiedTrack(*lease, track->id.getValue(), copied) ==
                    librarian::Success &&
                copied &&
                (track->packedMetaDataChanged.isNull() ||
                 !track->packedMetaDataChanged.getValue())) {
                track->packedMetaDataChanged.setValue(true);
            }
        }
    }
    m_libraryError = track->update(true);
    return m_libraryError == 0;
}

bool MetaDataUpdateJob::updateFile(const QString& path)
{
    const QByteArray utf8 = path.toUtf8();
    if (!m_fileFactory)
        return false;
    const zul::refptr<zulFile> file = m_fileFactory->createFile(utf8.constData());
    if (!file)
        return false;
    // A file the file layer sees as read-only is never opened for writing.
    if (!m_fileFactory->access(utf8.constData(), zulFileFactory::AccessReadWrite) ||
        !file->open(zulFile::Read | zulFile::Write | zulFile::Binary) || !file->isWritable()) {
        return false;
    }
    std::unique_ptr<zulFileLocker> lock;
    try {
        lock = std::make_unique<zulFileLocker>(file, zulFileLock::EXCLUSIVE);
    } catch (const zulFileLocker::LockFailException&) {
        return false;
    }
    if (!writesSomething(m_field))
        return true;

    // The edit goes into a copy beside the file (same folder, same extension, so TagLib reads
    // it as the same format) that replaces the original only once it is complete.
    const QFileInfo info(path);
    QTemporaryFile copy(info.dir().filePath(
        QStringLiteral(".%1.XXXXXX.%2").arg(info.completeBaseName(), info.suffix())));
    if (!copy.open() || !copyInto(*file, copy) || !copy.flush())
        return false;
    copy.close();
    if (!editTags(copy.fileName()))
        return false;

    QFile written(copy.fileName());
    if (!written.open(QIODevice::ReadOnly) || ::fsync(written.handle()) != 0)
        return false;
    written.close();
    QFile::setPermissions(copy.fileName(), QFile::permissions(path));
    if (std::rename(QFile::encodeName(copy.fileName()).constData(), utf8.constData()) != 0)
        return false;
    copy.setAutoRemove(false);
    return true;
}

bool MetaDataUpdateJob::editTags(const QString& copyPath) const
{
    const QByteArray name = QFile::encodeName(copyPath);
    TagLib::FileRef ref(name.constData(), true, TagLib::AudioProperties::Fast);
    // A file in which TagLib finds no audio is not written (TagLib would put tags into any file
    // with the right name).
    if (ref.isNull() || !ref.file()->isOpen() || !ref.file()->isValid() || !ref.audioProperties() ||
        ref.audioProperties()->sampleRate() <= 0) {
        return false;
    }
    TagLib::Tag* tag = ref.tag();
    auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(ref.file());
    // An ID3v2.4 tag stays 2.4 (writing it as 2.3 would drop the frames 2.3 does not know).
    const bool wasVersion4 =
        mpeg && mpeg->hasID3v2Tag() && mpeg->ID3v2Tag()->header()->majorVersion() == 4;
    TagLib::ID3v2::Tag* id3v2 = nullptr;
    if (mpeg)
        id3v2 = mpeg->ID3v2Tag(true);
    else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(ref.file()))
        id3v2 = flac->ID3v2Tag(true);

    const TagLib::ByteVector frameId = frameOfField(m_field);
    if (!frameId.isEmpty()) {
        std::string text;
        if (!id3v2 || !toText(m_value, text))
            return false;
        const TagLib::String value(text, TagLib::String::UTF8);
        const TagLib::ID3v2::FrameList& frames = id3v2->frameListMap()[frameId];
        if (frames.isEmpty()) {
            auto* frame = new TagLib::ID3v2::TextIdentificationFrame(frameId, TagLib::String::UTF8);
            id3v2->addFrame(frame);
            frame->setText(value);
        } else {
            frames.front()->setText(value);
        }
    } else {
        if (!tag)
            return false;
        std::string text;
        unsigned number = 0;
        using Field = TagField;
        switch (m_field) {
        case Field::TrackNumberField:
            if (!toUnsigned(m_value, number))
                return false;
            tag->setTrack(number);
            break;
        case Field::YearField:
            if (!toUnsigned(m_value, number))
                return false;
            tag->setYear(number);
            break;
        default: {
            if (!toText(m_value, text))
                return false;
            const TagLib::String value(text, TagLib::String::UTF8);
            switch (m_field) {
            case Field::ArtistField: tag->setArtist(value); break;
            case Field::TitleField: tag->setTitle(value); break;
            case Field::AlbumField: tag->setAlbum(value); break;
            case Field::GenreField: tag->setGenre(value); break;
            case Field::CommentField: tag->setComment(value); break;
            default: return false;
            }
        }
        }
    }

    if (mpeg) {
        if (mpeg->readOnly())
            return false;
        return mpeg->save(TagLib::MPEG::File::AllTags, TagLib::File::StripOthers,
                          wasVersion4 ? TagLib::ID3v2::v4 : TagLib::ID3v2::v3,
                          TagLib::File::Duplicate);
    }
    return ref.save();
}
