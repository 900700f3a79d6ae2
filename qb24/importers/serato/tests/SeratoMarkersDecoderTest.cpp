// "Serato Markers2" objects built by the fixture writer: the three input forms, the objects as
// TagLib writes and reads them (an ID3v2 GEOB frame in WAV files at 44.1 and 48 kHz, an MP4 item
// of an AAC file encoded by ffmpeg, Vorbis comments), the entry edge cases and damaged data that
// must stay inside its bytes.
#include "importers/serato/SeratoMarkersDecoder.h"

#include "importers/tests/fixtures/SeratoMarkersWriter.h"
#include "importers/tests/fixtures/WavWriter.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempDir.h"

#include <taglib/generalencapsulatedobjectframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <gtest/gtest.h>

namespace {

using M = qbfixtures::SeratoMarkersWriter;

QByteArray sampleEntries()
{
    return M::color(0xff0000) + M::cue(0, 1500, 0xcc0000, QStringLiteral("Intro")) +
           M::cue(3, 0, 0x00cc00, QString()) +
           M::loop(1, 2000, 4000, 0xff27aae1, QStringLiteral("L\u00e4nge")) + M::bpmLock(true);
}

void expectSample(const SeratoMarkers& markers, const char* what)
{
    ASSERT_EQ(markers.cues.size(), 2u) << what;
    EXPECT_EQ(markers.cues[0].index, 0) << what;
    EXPECT_EQ(markers.cues[0].position, 1500u) << what;
    EXPECT_EQ(markers.cues[0].colour, 0xcc0000u) << what;
    EXPECT_EQ(markers.cues[0].name, QStringLiteral("Intro")) << what;
    EXPECT_EQ(markers.cues[1].index, 3) << what;
    EXPECT_TRUE(markers.cues[1].name.isEmpty()) << what;
    ASSERT_EQ(markers.loops.size(), 1u) << what;
    EXPECT_EQ(markers.loops[0].index, 1) << what;
    EXPECT_EQ(markers.loops[0].start, 2000u) << what;
    EXPECT_EQ(markers.loops[0].end, 4000u) << what;
    EXPECT_EQ(markers.loops[0].colour, 0xff27aae1u) << what;
    EXPECT_EQ(markers.loops[0].name, QStringLiteral("L\u00e4nge")) << what;
}

SeratoMarkers decode(SeratoMarkersForm form, const QByteArray& bytes)
{
    return readSeratoMarkers(form, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

TEST(SeratoMarkersDecoder, ThreeFormsAndTheTagsThatCarryThem)
{
    const QByteArray entries = sampleEntries();
    expectSample(decode(SeratoMarkersForm::Object, M::object(entries)), "object");
    expectSample(decode(SeratoMarkersForm::Base64Object, M::base64Object(entries)), "base64");
    expectSample(decode(SeratoMarkersForm::Payload, M::payload(entries)), "payload");

    // An ID3v2 GEOB frame written into WAV files by TagLib: its fields after the encoding byte.
    qbtest::TempDir dir;
    for (int rate : {44100, 48000}) {
        const QString name = QStringLiteral("track%1.wav").arg(rate);
        ASSERT_TRUE(qbfixtures::WavWriter::write(dir.filePath(name), rate));
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        {
            TagLib::RIFF::WAV::File file(path.constData());
            ASSERT_TRUE(file.isValid());
            auto* geob = new TagLib::ID3v2::GeneralEncapsulatedObjectFrame();
            geob->setTextEncoding(TagLib::String::Latin1);
            geob->setMimeType("application/octet-stream");
            geob->setDescription("Serato Markers2");
            const QByteArray object = M::object(entries).mid(42);
            geob->setObject(
                TagLib::ByteVector(object.constData(), static_cast<unsigned>(object.size())));
            file.ID3v2Tag()->addFrame(geob);
            ASSERT_TRUE(file.save());
        }
        TagLib::RIFF::WAV::File file(path.constData());
        ASSERT_TRUE(file.hasID3v2Tag());
        EXPECT_EQ(file.audioProperties()->sampleRate(), rate);
        const auto& frames = file.ID3v2Tag()->frameListMap()["GEOB"];
        ASSERT_EQ(frames.size(), 1u);
        const TagLib::ByteVector rendered = frames.front()->render();
        const QByteArray fields(rendered.data() + 11, static_cast<int>(rendered.size()) - 11);
        expectSample(decode(SeratoMarkersForm::Object, fields), "GEOB");
    }

    // An MP4 item of an AAC file encoded by ffmpeg holds the object Base64-encoded.
    const QString m4a = dir.filePath(QStringLiteral("track.m4a"));
    QString error;
    ASSERT_TRUE(qbfixtures::WavWriter::encode(
        m4a, 48000, {QStringLiteral("-c:a"), QStringLiteral("aac")}, &error))
        << error.toStdString();
    const QByteArray m4aPath = QFile::encodeName(m4a);
    {
        TagLib::MP4::File file(m4aPath.constData());
        ASSERT_TRUE(file.isValid());
        file.tag()->setItem("----:com.serato.dj:markersv2",
                            TagLib::MP4::Item(TagLib::StringList(
                                TagLib::String(M::base64Object(entries).constData()))));
        ASSERT_TRUE(file.save());
    }
    {
        TagLib::MP4::File file(m4aPath.constData());
        ASSERT_TRUE(file.tag()->contains("----:com.serato.dj:markersv2"));
        const TagLib::ByteVector text = file.tag()
                                            ->item("----:com.serato.dj:markersv2")
                                            .toStringList()
                                            .front()
                                            .data(TagLib::String::UTF8);
        expectSample(readSeratoMarkers(SeratoMarkersForm::Base64Object, text.data(), text.size()),
                     "MP4");
    }

    // Vorbis comments: "SERATO_MARKERS_V2" holds the whole object, "SERATO_MARKERS2" the payload.
    TagLib::Ogg::XiphComment written;
    written.addField("SERATO_MARKERS_V2", TagLib::String(M::base64Object(entries).constData()));
    written.addField("SERATO_MARKERS2", TagLib::String(M::payload(entries).constData()));
    const TagLib::Ogg::XiphComment read(written.render(false));
    const auto fields = read.fieldListMap();
    const TagLib::ByteVector v2 = fields["SERATO_MARKERS_V2"].front().data(TagLib::String::UTF8);
    const TagLib::ByteVector markers2 =
        fields["SERATO_MARKERS2"].front().data(TagLib::String::UTF8);
    expectSample(readSeratoMarkers(SeratoMarkersForm::Base64Object, v2.data(), v2.size()),
                 "SERATO_MARKERS_V2");
    expectSample(readSeratoMarkers(SeratoMarkersForm::Payload, markers2.data(), markers2.size()),
                 "SERATO_MARKERS2");
}

TEST(SeratoMarkersDecoder, EntryEdgeCasesAndDamage)
{
    const QByteArray cue = M::cue(2, 750, 0x112233, QStringLiteral("Drop"));
    struct Case
    {
        const char* name;
        QByteArray payload; // the decoded payload after the version bytes
        int cues;
        int loops;
        const char* warning;
    };
    const Case cases[] = {
        {"a trailing 0 byte makes the last entry run to the end", cue + '\0', 1, 0,
         "Tag size ignored"},
        {"a cue of 12 bytes has an empty name",
         M::entry("CUE", M::u16(1) + M::u32(5) + M::u32(0) + M::u16(0)), 1, 0, nullptr},
        {"a loop of 19 bytes is left out", M::entry("LOOP", QByteArray(19, '\1')) + cue, 1, 0,
         "Loop tag is corrupted - wrong size"},
        {"a cue of 11 bytes is left out", M::entry("CUE", QByteArray(11, '\1')) + cue, 1, 0,
         "Cue tag is corrupted - wrong size"},
        {"an unknown entry is passed byte by byte", M::entry("BOOKMARK", QByteArray(9, 'x')) + cue,
         1, 0, "Tag is corrupted - unknown type"},
        {"a length past the end is cut at the next entry",
         M::entry("CUE", 1000000, cue.mid(4, 30)) + M::loop(0, 1, 2, 3, QString()), 1, 1,
         "Tag size ignored"},
        {"a length of 0xffffffff", M::entry("CUE", 0xffffffffu, QByteArray(16, '\0')), 1, 0,
         "Tag size ignored"},
        {"too few bytes for a length", QByteArray("CUE\0\0\0", 6), 0, 0,
         "Tag is corrupted - wrong size"},
        {"nothing but garbage", QByteArray(300, 'Z'), 0, 0, "Tag is corrupted - unknown type"},
    };
    for (const Case& c : cases) {
        qbtest::LogCapture log;
        const SeratoMarkers markers = decode(SeratoMarkersForm::Payload, M::payload(c.payload));
        EXPECT_EQ(static_cast<int>(markers.cues.size()), c.cues) << c.name;
        EXPECT_EQ(static_cast<int>(markers.loops.size()), c.loops) << c.name;
        if (c.warning) {
            EXPECT_TRUE(log.containsWarning(QLatin1String(c.warning))) << c.name;
        } else {
            EXPECT_TRUE(log.warnings().isEmpty()) << c.name;
        }
    }

    // Objects that are no "Serato Markers2" object give nothing.
    const QByteArray good = M::object(sampleEntries());
    QByteArray wrongDescription = good;
    wrongDescription.replace("Serato Markers2", "Serato Overview");
    for (const QByteArray& object :
         {QByteArray("application/json\0\0Serato Markers2\0\1\1", 36), wrongDescription,
          good.left(42), good.left(43), QByteArray()}) {
        EXPECT_TRUE(decode(SeratoMarkersForm::Object, object).isEmpty());
    }
    EXPECT_TRUE(decode(SeratoMarkersForm::Base64Object, "not an object").isEmpty());
    EXPECT_TRUE(readSeratoMarkers(SeratoMarkersForm::Object, nullptr, 5).isEmpty());

    // Every cut of the decoded entries: never more than the whole, never a read past the data.
    qbtest::LogCapture quiet;
    const QByteArray entries = sampleEntries();
    for (int cut = 0; cut <= entries.size(); ++cut) {
        const SeratoMarkers markers = parseSeratoMarkersEntries(entries.left(cut));
        EXPECT_LE(markers.cues.size(), 2u) << cut;
        EXPECT_LE(markers.loops.size(), 1u) << cut;
    }
}

} // namespace
