// The tag reader: tags written with TagLib into real encoded files (ID3v2 in MP3, FLAC and WAV,
// Vorbis comments in FLAC and Ogg, MP4 items) are read back through the file layer, with album
// art, the markers of other DJ software handed to the marker decoder, and the audio properties.
#include "EncodedSet.h"
#include "testsupport/LogCapture.h"
#include "ReaderTestFiles.h"

#include "didiro/readers/MetaDataReader.h"
#include "didiro/readers/TagKind.h"
#include "didiro/readers/TagLibDebugListener.h"
#include "network/files/zulFileFactory.h"
#include "network/files/zulFileLocker.h"

#include "testsupport/TempDir.h"

#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/flacfile.h>
#include <taglib/generalencapsulatedobjectframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

#include <gtest/gtest.h>

#include <mutex>

using namespace readertest;

namespace {

// What the marker decoder was handed, and a decoder that records it.
struct MarkerCall
{
    SeratoMarkersForm form;
    QByteArray data;
};
std::mutex s_markerMutex;
std::vector<MarkerCall> s_markerCalls;

SeratoMarkers recordingParser(SeratoMarkersForm form, const char* data, size_t size)
{
    std::lock_guard<std::mutex> guard(s_markerMutex);
    s_markerCalls.push_back({form, QByteArray(data, int(size))});
    SeratoMarkers markers;
    // Data holding "NONE" stands for a block without markers.
    if (!QByteArray(data, int(size)).contains("NONE")) {
        markers.cues.push_back({int(s_markerCalls.size()), 1000, 0xff0000, QStringLiteral("cue")});
        markers.loops.push_back({2000, 0, 1000, 0x00ff00, QStringLiteral("loop")});
    }
    return markers;
}

// CRC-32 as PNG chunks carry it.
quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

TagLib::ByteVector toByteVector(const QByteArray& bytes)
{
    return TagLib::ByteVector(bytes.constData(), unsigned(bytes.size()));
}

QByteArray pngPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return png;
}

QSize jpegSize(const QByteArray& jpeg)
{
    QImage image;
    if (!jpeg.startsWith("\xff\xd8") || !image.loadFromData(jpeg, "jpg"))
        return QSize();
    return image.size();
}

TagLib::ID3v2::TextIdentificationFrame* textFrame(const char* id, const char* text)
{
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
    frame->setText(TagLib::String(text, TagLib::String::UTF8));
    return frame;
}

class MetaDataReading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(set.error.isEmpty()) << set.error.toStdString();
        factory = std::make_shared<zulFileFactory>();
        MetaDataReader::setSeratoMarkersParser(&recordingParser);
        std::lock_guard<std::mutex> guard(s_markerMutex);
        s_markerCalls.clear();
    }
    void TearDown() override { MetaDataReader::setSeratoMarkersParser(nullptr); }

    QString copy(const char* source, const QString& name)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(QFile::copy(set.path(QString::fromLatin1(source)), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    TrackFileMetaData readBack(const QString& path, int pictureMode = MetaDataReader::AllPictures)
    {
        TrackFileMetaData record;
        const QByteArray before = fileHash(path);
        EXPECT_TRUE(MetaDataReader::readMetaData(path, *factory, record, pictureMode));
        EXPECT_EQ(fileHash(path), before) << "reading tags changed the file";
        return record;
    }

    std::vector<MarkerCall> markerCalls()
    {
        std::lock_guard<std::mutex> guard(s_markerMutex);
        return s_markerCalls;
    }

    const EncodedSet& set = encodedSet();
    qbtest::TempDir dir;
    std::shared_ptr<zulFileFactory> factory;
};

TEST_F(MetaDataReading, Id3v2InMp3)
{
    const QString path = copy("stereo16.mp3", "tagged.mp3");
    {
        TagLib::MPEG::File file(path.toUtf8().constData());
        TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
        tag->setArtist(TagLib::String("Ärtist", TagLib::String::UTF8));
        tag->setTitle("Title");
        tag->setAlbum("Album");
        tag->setTrack(7);
        tag->setGenre("House");
        tag->setYear(2019);
        tag->setComment("a");
        auto* second = new TagLib::ID3v2::CommentsFrame(TagLib::String::UTF8);
        second->setDescription("second");
        second->setText("b");
        tag->addFrame(second);
        tag->addFrame(textFrame("TBPM", "126.5"));
        tag->addFrame(textFrame("TKEY", "Am"));
        tag->addFrame(textFrame("TPUB", "Label"));
        tag->addFrame(textFrame("TCOM", "Composer"));
        tag->addFrame(textFrame("TPE4", "Remixer"));
        auto* other = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
        other->setDescription("OTHER");
        other->setText("not an id");
        tag->addFrame(other);
        auto* id = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
        id->setDescription("LUMARAY_ID");
        id->setText("{12345678-1234-1234-1234-123456789abc}");
        tag->addFrame(id);
        auto* picture = new TagLib::ID3v2::AttachedPictureFrame();
        picture->setMimeType("image/png");
        picture->setPicture(toByteVector(pngPicture(100, 50)));
        tag->addFrame(picture);
        for (const char* object : {"PAYLOAD", "NONE"}) {
            auto* geob = new TagLib::ID3v2::GeneralEncapsulatedObjectFrame();
            geob->setTextEncoding(TagLib::String::Latin1);
            geob->setMimeType("application/octet-stream");
            geob->setDescription("Serato Markers2");
            geob->setObject(TagLib::ByteVector(object));
            tag->addFrame(geob);
        }
        ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2));
    }

    const TrackFileMetaData record = readBack(path);
    EXPECT_EQ(record.artist, QStringLiteral("Ärtist"));
    EXPECT_EQ(record.title, "Title");
    EXPECT_EQ(record.album, "Album");
    EXPECT_EQ(record.trackNumber, "7");
    EXPECT_EQ(record.genre, "House");
    EXPECT_EQ(record.year, "2019");
    // The tag comment, then every comment frame appended (the first one again).
    EXPECT_EQ(record.comment, "a; a; b");
    EXPECT_EQ(record.bpm, "126.5");
    EXPECT_EQ(record.key, "Am");
    EXPECT_EQ(record.label, "Label");
    EXPECT_EQ(record.composer, "Composer");
    EXPECT_EQ(record.remixer, "Remixer");
    EXPECT_EQ(record.lumarayId, "{12345678-1234-1234-1234-123456789abc}");
    EXPECT_EQ(jpegSize(record.albumArt), QSize(512, 256));
    EXPECT_EQ(record.fileType, "MP3");
    EXPECT_EQ(record.fileName, "tagged.mp3");
    EXPECT_EQ(record.fileBytes, QString::number(QFileInfo(path).size()));
    EXPECT_EQ(record.sampleRate, "44100");
    EXPECT_EQ(record.channels, "2");
    EXPECT_NEAR(record.bitrate.toInt(), 192, 5);
    EXPECT_EQ(record.length, "6");
    EXPECT_EQ(record.codec, "") << "MPEG-1 leaves the codec empty";
    EXPECT_TRUE(record.text0.isEmpty() && record.text7.isEmpty() && record.bitDepth.isEmpty());

    // Both GEOB frames went to the decoder as the object after the encoding byte; the markers of
    // the first stay although the second holds none.
    const auto calls = markerCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].form, SeratoMarkersForm::Object);
    EXPECT_EQ(calls[0].data,
              QByteArray("application/octet-stream\0\0Serato Markers2\0PAYLOAD", 49));
    ASSERT_EQ(record.cues.size(), 1u);
    EXPECT_EQ(record.cues[0].index, 1);
    EXPECT_EQ(record.loops.size(), 1u);

    // Without pictures the album art stays empty.
    EXPECT_TRUE(readBack(path, MetaDataReader::NoPictures).albumArt.isEmpty());
}

TEST_F(MetaDataReading, FlacWithId3v2AndVorbisComment)
{
    const QString path = copy("stereo16.flac", "tagged.flac");
    {
        TagLib::FLAC::File file(path.toUtf8().constData());
        TagLib::Ogg::XiphComment* comment = file.xiphComment(true);
        comment->setArtist("Artist");
        comment->addField("BPM", "121");
        comment->addField("key", "F#m");
        comment->addField("ORGANIZATION", "Organisation");
        comment->addField("COMPOSER", "Composer");
        comment->addField("MIXARTIST", "Mix Artist");
        comment->addField("LUMARAY_ID", "{lumaray}");
        comment->addField("SERATO_MARKERS2", "QUJD");
        comment->addField("SERATO_MARKERS_V2", "REVG");
        auto* picture = new TagLib::FLAC::Picture();
        picture->setMimeType("image/png");
        picture->setData(toByteVector(pngPicture(50, 100)));
        file.addPicture(picture);
        ASSERT_TRUE(file.save());
    }
    {
        // An ID3v2 tag in front of the FLAC stream, as some taggers write it.
        TagLib::ID3v2::Tag id3;
        id3.addFrame(textFrame("TBPM", "120"));
        id3.addFrame(textFrame("TPUB", "Publisher"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray flac = file.readAll();
        file.close();
        const TagLib::ByteVector rendered = id3.render();
        ASSERT_TRUE(
            dir.writeFile("tagged.flac", QByteArray(rendered.data(), int(rendered.size())) + flac));
    }

    const TrackFileMetaData record = readBack(path);
    EXPECT_EQ(record.artist, "Artist");
    EXPECT_EQ(record.bpm, "121") << "the Vorbis comment is read after the ID3v2 tag";
    EXPECT_EQ(record.key, "F#m");
    EXPECT_EQ(record.label, "Organisation") << "ORGANIZATION stands in for a missing PUBLISHER";
    EXPECT_EQ(record.composer, "Composer");
    EXPECT_EQ(record.remixer, "Mix Artist");
    EXPECT_EQ(record.lumarayId, "{lumaray}");
    EXPECT_EQ(jpegSize(record.albumArt), QSize(256, 512));
    EXPECT_EQ(record.fileType, "FLAC");
    EXPECT_EQ(record.sampleRate, "44100");

    const auto calls = markerCalls();
    ASSERT_EQ(calls.size(), 2u);
    for (const MarkerCall& call : calls) {
        if (call.data == "QUJD")
            EXPECT_EQ(call.form, SeratoMarkersForm::Payload);
        else
            EXPECT_EQ(call.form, SeratoMarkersForm::Base64Object);
    }
}

TEST_F(MetaDataReading, VorbisCommentInOgg)
{
    const QString path = copy("stereo16.ogg", "tagged.ogg");
    {
        TagLib::Ogg::Vorbis::File file(path.toUtf8().constData());
        TagLib::Ogg::XiphComment* comment = file.tag();
        comment->setTitle("Ogg Title");
        comment->addField("PUBLISHER", "Publisher");
        comment->addField("ORGANIZATION", "Organisation");
        comment->addField("KEY", "10A");
        auto* picture = new TagLib::FLAC::Picture();
        picture->setMimeType("image/png");
        picture->setData(toByteVector(pngPicture(30, 30)));
        comment->addPicture(picture);
        ASSERT_TRUE(file.save());
    }
    const TrackFileMetaData record = readBack(path);
    EXPECT_EQ(record.title, "Ogg Title");
    EXPECT_EQ(record.label, "Publisher");
    EXPECT_EQ(record.key, "10A");
    EXPECT_EQ(jpegSize(record.albumArt), QSize(512, 512));
    EXPECT_TRUE(markerCalls().empty());
}

TEST_F(MetaDataReading, Mp4Items)
{
    const QString path = copy("stereo16.m4a", "tagged.m4a");
    {
        TagLib::MP4::File file(path.toUtf8().constData());
        TagLib::MP4::Tag* tag = file.tag();
        tag->setArtist("Artist");
        tag->setItem("tmpo", TagLib::MP4::Item(124));
        tag->setItem("\251wrt", TagLib::StringList("Composer"));
        // No key in the property map: the first item in key order that names the key counts.
        tag->setItem("----:com.apple.iTunes:INITIAL KEY", TagLib::StringList("5A"));
        tag->setItem("----:com.apple.iTunes:Initial Key", TagLib::StringList("6A"));
        tag->setItem("WM/InitialKey", TagLib::StringList("7A"));
        tag->setItem("----:com.serato.dj:markersv2", TagLib::StringList("YXBwbGljYXRpb24="));
        tag->setItem("----:com.lumaray.lumaray:lumaray_id", TagLib::StringList("{mp4-id}"));
        TagLib::MP4::CoverArtList covers;
        covers.append(
            TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::PNG, toByteVector(pngPicture(100, 50))));
        tag->setItem("covr", covers);
        ASSERT_TRUE(file.save());
    }
    const TrackFileMetaData record = readBack(path);
    EXPECT_EQ(record.artist, "Artist");
    EXPECT_EQ(record.bpm, "124");
    EXPECT_EQ(record.composer, "Composer");
    EXPECT_EQ(record.key, "5A");
    EXPECT_EQ(record.lumarayId, "{mp4-id}");
    EXPECT_EQ(record.codec, "AAC");
    EXPECT_EQ(record.fileType, "M4A");
    EXPECT_EQ(jpegSize(record.albumArt), QSize(512, 256));
    const auto calls = markerCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].form, SeratoMarkersForm::Base64Object);
    EXPECT_EQ(calls[0].data, "YXBwbGljYXRpb24=");
}

TEST_F(MetaDataReading, WavAndAiffProperties)
{
    const QString wav = copy("stereo16.wav", "tagged.wav");
    {
        TagLib::RIFF::WAV::File file(wav.toUtf8().constData());
        file.ID3v2Tag()->setTitle("Wave");
        file.ID3v2Tag()->addFrame(textFrame("TKEY", "Cm"));
        ASSERT_TRUE(file.save());
    }
    TrackFileMetaData record = readBack(wav);
    EXPECT_EQ(record.bitDepth, "16");
    EXPECT_EQ(record.codec, "");
    EXPECT_EQ(record.title, "Wave");
    EXPECT_EQ(record.key, "Cm");
    EXPECT_EQ(record.fileType, "WAV");

    record = readBack(copy("stereo16.aiff", "plain.aiff"));
    EXPECT_EQ(record.bitDepth, "16");
    EXPECT_EQ(record.codec, "");
    EXPECT_EQ(record.channels, "2");
}

TEST_F(MetaDataReading, FileLevelFieldsAndFailures)
{
    // Without a suffix the whole name is the file type.
    const QString bare = copy("stereo16.mp3", "NoSuffix");
    TrackFileMetaData record;
    MetaDataReader::readMetaData(bare, *factory, record, MetaDataReader::NoPictures);
    EXPECT_EQ(record.fileType, "NOSUFFIX");
    EXPECT_EQ(record.fileName, "NoSuffix");

    // A file TagLib cannot read: the read fails, the file-level fields are filled.
    ASSERT_TRUE(dir.writeFile("garbage.flac", QByteArray(5000, 'x')));
    record = TrackFileMetaData();
    {
        qbtest::LogCapture log(QStringLiteral("zul.brellix.database.debug=true"));
        EXPECT_FALSE(MetaDataReader::readMetaData(dir.filePath("garbage.flac"), *factory, record,
                                                  MetaDataReader::AllPictures));
        EXPECT_EQ(log.countAll(QtDebugMsg, {"Failed to read meta data of", "garbage.flac"}), 1);
    }
    EXPECT_EQ(record.fileBytes, "5000");
    EXPECT_EQ(record.fileType, "FLAC");
    EXPECT_TRUE(record.title.isEmpty());

    // A file that is not open for reading: the record stays untouched.
    zul::refptr<zulFile> closed = factory->createFile(bare.toUtf8().constData(), 0);
    record = TrackFileMetaData();
    record.title = "kept";
    EXPECT_FALSE(MetaDataReader(closed).read(record, MetaDataReader::AllPictures));
    EXPECT_EQ(record.title, "kept");
    EXPECT_TRUE(record.fileBytes.isEmpty());

    // A missing file fails in the wrapper.
    EXPECT_FALSE(MetaDataReader::readMetaData(dir.filePath("missing.mp3"), *factory, record, -1));
}

TEST_F(MetaDataReading, ReaderUsesTheCallersOpenAndLockedFile)
{
    const QString path = copy("stereo16.flac", "locked.flac");
    zul::refptr<zulFile> file = factory->createFile(path.toUtf8().constData(), 0);
    ASSERT_TRUE(file->open(zulFile::ReadBinary));
    zulFileLocker lock(file);
    TrackFileMetaData record;
    EXPECT_TRUE(MetaDataReader(file).read(record, MetaDataReader::AllPictures));
    EXPECT_EQ(record.sampleRate, "44100");
    EXPECT_EQ(file->lockLevel(), zulFileLock::SHARED);
}

TEST(AlbumArt, ScaledToJpegAndBounded)
{
    const struct
    {
        QSize in;
        QSize out;
    } sizes[] = {{{100, 50}, {512, 256}},
                 {{50, 100}, {256, 512}},
                 {{2000, 2000}, {512, 512}},
                 {{1, 1}, {512, 512}}};
    for (const auto& s : sizes) {
        const QByteArray jpeg =
            MetaDataReader::extractAlbumArt(toByteVector(pngPicture(s.in.width(), s.in.height())));
        EXPECT_EQ(jpegSize(jpeg), s.out) << s.in.width() << "x" << s.in.height();
    }

    {
        qbtest::LogCapture log;
        QByteArray tooLarge = pngPicture(10, 10);
        tooLarge.append(QByteArray(MetaDataReader::MaxAlbumArtBytes + 1 - tooLarge.size(), '\0'));
        EXPECT_TRUE(MetaDataReader::extractAlbumArt(toByteVector(tooLarge)).isEmpty());
        EXPECT_EQ(log.countAll(QtWarningMsg, {"album artwork is too large"}), 1);
    }
    {
        qbtest::LogCapture log;
        EXPECT_TRUE(MetaDataReader::extractAlbumArt(toByteVector("not a picture")).isEmpty());
        // A PNG header announcing 100000 x 100000 pixels is refused before decoding.
        QByteArray huge = pngPicture(8, 8);
        qToBigEndian(quint32(100000), huge.data() + 16);
        qToBigEndian(quint32(100000), huge.data() + 20);
        qToBigEndian(crc32(huge.mid(12, 17)), huge.data() + 29);
        QBuffer buffer(&huge);
        ASSERT_EQ(QImageReader(&buffer).size(), QSize(100000, 100000));
        EXPECT_TRUE(MetaDataReader::extractAlbumArt(toByteVector(huge)).isEmpty());
        EXPECT_EQ(log.countAll(QtWarningMsg, {"album artwork is too large"}), 0);
    }
}

TEST(TagKinds, ConcreteKindsAndOthers)
{
    TagLib::ID3v2::Tag id3;
    TagLib::Ogg::XiphComment xiph;
    TagLib::APE::Tag ape;
    ASSERT_TRUE(tagKindOf(&id3).has_value());
    EXPECT_EQ(tagKindOf(&id3)->index(), 0u);
    EXPECT_EQ(std::get<0>(*tagKindOf(&id3)), &id3);
    ASSERT_TRUE(tagKindOf(&xiph).has_value());
    EXPECT_EQ(tagKindOf(&xiph)->index(), 2u);
    EXPECT_FALSE(tagKindOf(&ape).has_value());
    EXPECT_FALSE(tagKindOf(nullptr).has_value());

    const EncodedSet& set = encodedSet();
    qbtest::TempDir dir;
    const QString path = dir.filePath("kind.m4a");
    ASSERT_TRUE(QFile::copy(set.path("stereo16.m4a"), path));
    TagLib::MP4::File mp4(path.toUtf8().constData());
    ASSERT_TRUE(tagKindOf(mp4.tag()).has_value());
    EXPECT_EQ(tagKindOf(mp4.tag())->index(), 1u);
}

TEST(TagLibMessages, GoToTheTagLibCategory)
{
    TagLibDebugListener listener;
    {
        qbtest::LogCapture log;
        listener.printMessage(TagLib::String("quiet"));
        EXPECT_EQ(log.countAll(QtDebugMsg, {"quiet"}), 0) << "debug output is off by default";
    }
    qbtest::LogCapture log(QStringLiteral("zul.metadata.reader.taglib.debug=true"));
    listener.printMessage(TagLib::String("Ünïcode message", TagLib::String::UTF8));
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].category, "zul.metadata.reader.taglib");
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("Ünïcode message")));
}

} // namespace
