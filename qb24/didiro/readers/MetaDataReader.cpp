#include "didiro/readers/MetaDataReader.h"

#include "didiro/readers/TagLibDebugListener.h"
#include "network/files/zulFileFactory.h"
#include "didiro/readers/zulFileIOStream.h"
#include "network/files/zulFileLocker.h"

#include "tables/LoggingCategories.h"

#include <taglib/aifffile.h>
#include <taglib/aiffproperties.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4properties.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>
#include <taglib/tpropertymap.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/infotag.h>
#include <taglib/wavfile.h>
#include <taglib/wavproperties.h>
#include <taglib/xiphcomment.h>

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <atomic>
#include <memory>

namespace {

// Decoded pictures larger than this are refused before anything is allocated for them.
constexpr int kMaxPictureSide = 16384;
constexpr qint64 kMaxPicturePixels = 50000000;

std::atomic<MetaDataReader::SeratoMarkersParser> s_markersParser{nullptr};

QString toQString(const TagLib::String& s)
{
    return QString::fromUtf8(s.toCString(true));
}

QString number(qint64 value)
{
    return value == 0 ? QString() : QString::number(value);
}

// Hands marker data to the decoder; lists found there replace the record's. Data without markers
// leaves lists found earlier (in another frame or item) alone.
void parseMarkers(TrackFileMetaData& record, SeratoMarkersForm form, const char* data, size_t size)
{
    const MetaDataReader::SeratoMarkersParser parser = s_markersParser.load();
    if (!parser)
        return;
    SeratoMarkers markers = parser(form, data, size);
    if (markers.isEmpty())
        return;
    record.cues = std::move(markers.cues);
    record.loops = std::move(markers.loops);
}

// The text of the first frame with the id into field; nothing when there is no such frame.
void firstFrameText(const TagLib::ID3v2::FrameListMap& frames, const char* id, QString& field)
{
    const auto it = frames.find(id);
    if (it != frames.end() && !it->second.isEmpty())
        field = toQString(it->second.front()->toString());
}

void readId3v2(TagLib::ID3v2::Tag* tag, TrackFileMetaData& record, int pictureMode)
{
    if (!tag)
        return;
    const TagLib::ID3v2::FrameListMap& frames = tag->frameListMap();
    firstFrameText(frames, "TBPM", record.bpm);
    firstFrameText(frames, "TKEY", record.key);
    firstFrameText(frames, "TPUB", record.label);
    firstFrameText(frames, "TCOM", record.composer);
    firstFrameText(frames, "TPE4", record.remixer);

    auto geob = frames.find("GEOB");
    if (geob != frames.end()) {
        for (TagLib::ID3v2::Frame* frame : geob->second) {
            const TagLib::ByteVector rendered = frame->render();
            const unsigned fieldSize = std::min(frame->size(), rendered.size());
            // The field data without the leading text-encoding byte.
            if (fieldSize < 1)
                continue;
            const TagLib::ByteVector fields = rendered.mid(rendered.size() - fieldSize + 1);
            parseMarkers(record, SeratoMarkersForm::Object, fields.data(), fields.size());
        }
    }

    auto comments = frames.find("COMM");
    if (comments != frames.end() && comments->second.size() > 1) {
        for (TagLib::ID3v2::Frame* frame : comments->second)
            record.comment += QStringLiteral("; ") + toQString(frame->toString());
    }

    auto pictures = frames.find("APIC");
    if (pictureMode == MetaDataReader::AllPictures && pictures != frames.end() &&
        !pictures->second.isEmpty()) {
        if (auto* picture =
                dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(pictures->second.front()))
            record.albumArt = MetaDataReader::extractAlbumArt(picture->picture());
    }

    auto userTexts = frames.find("TXXX");
    if (userTexts != frames.end()) {
        for (TagLib::ID3v2::Frame* frame : userTexts->second) {
            auto* text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
            if (!text || text->description() != "LUMARAY_ID")
                continue;
            const TagLib::StringList fields = text->fieldList();
            if (fields.size() >= 2)
                record.lumarayId = toQString(fields[1]);
        }
    }
}

// The fields of a RIFF INFO chunk (where many WAV files keep their tags) that the file's ID3v2
// tag left empty.
void readInfoTag(TagLib::RIFF::Info::Tag* tag, TrackFileMetaData& record)
{
    if (!tag)
        return;
    auto fill = [](QString& field, const TagLib::String& value) {
        if ((field.isEmpty() || field == QLatin1String("0")) && !value.isEmpty())
            field = toQString(value);
    };
    fill(record.artist, tag->artist());
    fill(record.title, tag->title());
    fill(record.album, tag->album());
    fill(record.genre, tag->genre());
    fill(record.comment, tag->comment());
    if (tag->track() > 0)
        fill(record.trackNumber, TagLib::String::number(int(tag->track())));
    if (tag->year() > 0)
        fill(record.year, TagLib::String::number(int(tag->year())));
}

void readXiphComment(TagLib::Ogg::XiphComment* comment, TrackFileMetaData& record)
{
    if (!comment)
        return;
    // Xiph comment keys are kept in upper case, so these lookups ignore case.
    const TagLib::Ogg::FieldListMap& fields = comment->fieldListMap();
    auto first = [&](const char* key, QString& field) {
        const auto it = fields.find(key);
        if (it == fields.end() || it->second.isEmpty())
            return false;
        field = toQString(it->second.front());
        return true;
    };
    first("BPM", record.bpm);
    first("KEY", record.key);
    if (!first("PUBLISHER", record.label))
        first("ORGANIZATION", record.label);
    first("COMPOSER", record.composer);
    first("MIXARTIST", record.remixer);
    first("LUMARAY_ID", record.lumarayId);

    for (const auto& entry : fields) {
        const std::string key = entry.first.to8Bit(true);
        const bool payload = key.find("SERATO_MARKERS2") != std::string::npos;
        const bool base64 = key.find("SERATO_MARKERS_V2") != std::string::npos;
        if (!payload && !base64)
            continue;
        const TagLib::String joined = entry.second.toString(" ");
        if (joined.isEmpty())
            continue;
        const std::string bytes = joined.to8Bit(true);
        parseMarkers(record, payload ? SeratoMarkersForm::Payload : SeratoMarkersForm::Base64Object,
                     bytes.data(), bytes.size());
    }
}

void readMp4(TagLib::MP4::Tag* tag, TrackFileMetaData& record, int pictureMode)
{
    if (!tag)
        return;
    const TagLib::PropertyMap properties = tag->properties();
    auto first = [&](const char* key, QString& field) {
        const auto it = properties.find(key);
        if (it != properties.end() && !it->second.isEmpty())
            field = toQString(it->second.front());
    };
    first("BPM", record.bpm);
    first("INITIALKEY", record.key);
    first("PUBLISHER", record.label);
    first("COMPOSER", record.composer);

    static const QRegularExpression initialKey(
        QStringLiteral("(com\\.apple\\.iTunes\\:INITIAL ?KEY)"),
        QRegularExpression::CaseInsensitiveOption);
    bool keyMissing = record.key.isEmpty();
    const TagLib::MP4::ItemMap& items = tag->itemMap();
    for (const auto& entry : items) {
        const QString key = toQString(entry.first);
        const TagLib::StringList strings = entry.second.toStringList();
        if (key.contains(QLatin1String("com.serato.dj:"), Qt::CaseInsensitive)) {
            if (!strings.isEmpty()) {
                const std::string bytes = strings.front().to8Bit(true);
                parseMarkers(record, SeratoMarkersForm::Base64Object, bytes.data(), bytes.size());
            }
            continue;
        }
        if (keyMissing &&
            (key == QLatin1String("WM/InitialKey") || initialKey.match(key).hasMatch())) {
            if (!strings.isEmpty()) {
                record.key = toQString(strings.front());
                keyMissing = false;
            }
            continue;
        }
        if (key.contains(QLatin1String("com.lumaray.lumaray:lumaray_id")) && !strings.isEmpty())
            record.lumarayId = toQString(strings.front());
    }

    if (pictureMode == MetaDataReader::AllPictures) {
        const auto cover = items.find("covr");
        if (cover != items.end()) {
            const TagLib::MP4::CoverArtList covers = cover->second.toCoverArtList();
            if (!covers.isEmpty())
                record.albumArt = MetaDataReader::extractAlbumArt(covers.front().data());
        }
    }
}

} // namespace

void MetaDataReader::setSeratoMarkersParser(SeratoMarkersParser parser)
{
    s_markersParser.store(parser);
}

MetaDataReader::MetaDataReader(zul::refptr<zulFile> file) : m_file(std::move(file))
{
    TagLibDebugListener::install();
}

bool MetaDataReader::read(TrackFileMetaData& record, int pictureMode)
{
    if (!m_file || !m_file->isReadable())
        return false;

    record.fileBytes = number(m_file->size());
    const QString path = QString::fromUtf8(m_file->path());
    record.fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = record.fileName.lastIndexOf(QLatin1Char('.'));
    record.fileType = (dot < 0 ? record.fileName : record.fileName.mid(dot + 1)).toUpper();

    // The stream must outlive the file reference that reads through it.
    auto stream = std::make_unique<zulFileIOStream>(m_file);
    std::unique_ptr<TagLib::FileRef> fileRef;
    for (auto style : {TagLib::AudioProperties::Fast, TagLib::AudioProperties::Average,
                       TagLib::AudioProperties::Accurate}) {
        m_file->seek(0);
        fileRef = std::make_unique<TagLib::FileRef>(stream.get(), true, style);
        if (!fileRef->isNull())
            break;
        fileRef.reset();
    }
    if (!fileRef)
        return false;

    if (TagLib::Tag* tag = fileRef->tag()) {
        record.artist = toQString(tag->artist());
        record.title = toQString(tag->title());
        record.album = toQString(tag->album());
        record.trackNumber = number(tag->track());
        record.genre = toQString(tag->genre());
        record.year = number(tag->year());
        record.comment = toQString(tag->comment());
    }

    if (TagLib::AudioProperties* properties = fileRef->audioProperties()) {
        record.length = number(properties->lengthInSeconds());
        record.bitrate = number(properties->bitrate());
        record.sampleRate = number(properties->sampleRate());
        record.channels = number(properties->channels());
        if (auto* mp4 = dynamic_cast<TagLib::MP4::Properties*>(properties)) {
            if (mp4->codec() == TagLib::MP4::Properties::AAC)
                record.codec = QStringLiteral("AAC");
            else if (mp4->codec() == TagLib::MP4::Properties::ALAC)
                record.codec = QStringLiteral("ALAC");
        } else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::Properties*>(properties)) {
            record.bitDepth = number(wav->bitsPerSample());
        } else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::Properties*>(properties)) {
            record.bitDepth = number(aiff->bitsPerSample());
            if (!aiff->compressionType().isEmpty())
                record.codec = QStringLiteral("AIFFC");
        } else if (auto* mpeg = dynamic_cast<TagLib::MPEG::Properties*>(properties)) {
            record.codec = number(int(mpeg->version()));
        }
    }

    TagLib::File* file = fileRef->file();
    if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) {
        if (aiff->hasID3v2Tag())
            readId3v2(aiff->tag(), record, pictureMode);
    } else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
        if (wav->hasInfoTag())
            readInfoTag(wav->InfoTag(), record);
        if (wav->hasID3v2Tag())
            readId3v2(wav->ID3v2Tag(), record, pictureMode);
    } else if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) {
        if (mpeg->hasID3v2Tag())
            readId3v2(mpeg->ID3v2Tag(), record, pictureMode);
    } else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
        if (pictureMode == AllPictures) {
            const TagLib::List<TagLib::FLAC::Picture*> pictures = flac->pictureList();
            if (!pictures.isEmpty())
                record.albumArt = extractAlbumArt(pictures.front()->data());
        }
        if (flac->hasID3v2Tag())
            readId3v2(flac->ID3v2Tag(), record, pictureMode);
        if (flac->hasXiphComment())
            readXiphComment(flac->xiphComment(), record);
    } else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
        readMp4(mp4->tag(), record, pictureMode);
    } else if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(file)) {
        TagLib::Ogg::XiphComment* comment = vorbis->tag();
        if (comment && pictureMode == AllPictures) {
            const TagLib::List<TagLib::FLAC::Picture*> pictures = comment->pictureList();
            if (!pictures.isEmpty())
                record.albumArt = extractAlbumArt(pictures.front()->data());
        }
        readXiphComment(comment, record);
    }
    return true;
}

QByteArray MetaDataReader::extractAlbumArt(const TagLib::ByteVector& picture)
{
    if (picture.size() > unsigned(MaxAlbumArtBytes)) {
        qWarning() << "static QByteArray MetaDataReader::extractAlbumArt(const TagLib::ByteVector&)"
                   << "album artwork is too large";
        return QByteArray();
    }
    QByteArray bytes = QByteArray::fromRawData(picture.data(), int(picture.size()));
    QBuffer input(&bytes);
    if (!input.open(QIODevice::ReadOnly))
        return QByteArray();
    QImageReader reader(&input);
    // The dimensions come from the picture's own header: bound them before decoding.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide ||
        qint64(size.width()) * size.height() > kMaxPicturePixels)
        return QByteArray();
    const QImage image = reader.read();
    if (image.isNull())
        return QByteArray();
    const QImage scaled = image.height() > image.width()
                              ? image.scaledToHeight(AlbumArtSide, Qt::FastTransformation)
                              : image.scaledToWidth(AlbumArtSide, Qt::FastTransformation);
    QByteArray jpeg;
    QBuffer output(&jpeg);
    output.open(QIODevice::WriteOnly);
    if (!scaled.save(&output, "jpg"))
        return QByteArray();
    return jpeg;
}

bool MetaDataReader::readMetaData(const QString& path, zulFileFactory& fileFactory,
                                  TrackFileMetaData& record, int pictureMode)
{
    bool ok = false;
    zul::refptr<zulFile> file = fileFactory.createFile(path.toUtf8().constData(), 0);
    if (file && file->open(zulFile::ReadBinary)) {
        try {
            zulFileLocker lock(file);
            ok = MetaDataReader(file).read(record, pictureMode);
        } catch (const std::exception&) {
            ok = false;
        }
        file->close();
    }
    if (!ok)
        qCDebug(lcBrellixDatabase) << "Failed to read meta data of" << path;
    return ok;
}
