// Rekordbox XML library exports written by the fixture writer over WAV files in a temporary
// drive: track values, file URLs, hot cues and loops in samples at both rates, the playlist tree,
// skipped elements, and files refused whole (which leave the library as it was).
#include "importers/rekordbox/RekordboxXmlReader.h"
#include "importers/rekordbox/SupportedFileTypesPattern.h"

#include "importers/tests/fixtures/RekordboxXmlWriter.h"
#include "importers/tests/fixtures/WavWriter.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using qbfixtures::RekordboxXmlWriter;
using qbfixtures::WavWriter;
using Attributes = RekordboxXmlWriter::Attributes;

class RekordboxXml : public ::testing::Test
{
protected:
    RekordboxXmlWriter::Track track(const QString& id, const QString& relative, int rate,
                                    bool create = true)
    {
        const QString path = drive.path() + QStringLiteral("/Music/") + relative;
        if (create) {
            EXPECT_TRUE(WavWriter::write(path, rate));
        }
        RekordboxXmlWriter::Track t;
        t.attributes = {{QStringLiteral("TrackID"), id},
                        {QStringLiteral("Location"), RekordboxXmlWriter::location(path)},
                        {QStringLiteral("SampleRate"), QString::number(rate)}};
        return t;
    }

    bool read(const RekordboxXmlWriter& xml, RekordboxXmlLibrary& library, QString& error)
    {
        EXPECT_TRUE(xml.write(xmlPath()));
        return RekordboxXmlReader::read(xmlPath(), ForeignPath({drive.path()}), pattern, library,
                                        error);
    }

    QString xmlPath() const { return base.filePath(QStringLiteral("rekordbox.xml")); }

    qbtest::TempDir base;
    qbtest::TempDir drive;
    const QRegExp pattern =
        SupportedFileTypesPattern::regExp({QStringLiteral("wav"), QStringLiteral("mp3")});
};

Attributes mark(const char* num, const char* start, const char* end = nullptr,
                const char* name = "", std::array<int, 3> rgb = {-1, -1, -1})
{
    Attributes a = {{QStringLiteral("Name"), QLatin1String(name)},
                    {QStringLiteral("Type"), QStringLiteral("0")},
                    {QStringLiteral("Start"), QLatin1String(start)},
                    {QStringLiteral("Num"), QLatin1String(num)}};
    if (end)
        a.append({QStringLiteral("End"), QLatin1String(end)});
    if (rgb[0] >= 0) {
        a.append({QStringLiteral("Red"), QString::number(rgb[0])});
        a.append({QStringLiteral("Green"), QString::number(rgb[1])});
        a.append({QStringLiteral("Blue"), QString::number(rgb[2])});
    }
    return a;
}

TEST_F(RekordboxXml, TracksHotCuesAndLoops)
{
    RekordboxXmlWriter xml;
    RekordboxXmlWriter::Track first =
        track(QStringLiteral("7"), QStringLiteral("Cafe\u0301 #1? it's.wav"), 44100);
    first.attributes += Attributes{{QStringLiteral("Name"), QStringLiteral("Title")},
                                   {QStringLiteral("Artist"), QStringLiteral("Artist")},
                                   {QStringLiteral("Tonality"), QStringLiteral("Am")},
                                   {QStringLiteral("DateAdded"), QStringLiteral("2019-02-30")},
                                   {QStringLiteral("Rating"), QStringLiteral("153")},
                                   {QStringLiteral("AverageBpm"), QStringLiteral("127.99")},
                                   {QStringLiteral("TotalTime"), QStringLiteral("205")},
                                   {QStringLiteral("Size"), QStringLiteral("123456789012")}};
    first.marks = {mark("0", "1.5", nullptr, "", {69, 172, 219}),
                   mark("3", "2.0", nullptr, "Drop", {69, 172, 219}),
                   mark("1", "0.5", "9.0", "With End"),
                   mark("-1", "3.0"),
                   mark("9", "1.0"),
                   mark("2", "-1.0"),
                   mark("x", "1.0")};
    for (int i = 0; i < 9; ++i)
        first.marks.push_back(mark("-1", "1.0", "2.0", i == 0 ? "Intro" : ""));
    xml.tracks.push_back(first);
    RekordboxXmlWriter::Track second = track(QStringLiteral("8"), QStringLiteral("b.wav"), 48000);
    second.marks = {mark("-1", "1.0", "1.5")};
    second.attributes += Attributes{{QStringLiteral("DateAdded"), QStringLiteral("2020-01-02")}};
    xml.tracks.push_back(second);

    RekordboxXmlLibrary library;
    QString error;
    qbtest::LogCapture log;
    ASSERT_TRUE(read(xml, library, error)) << error.toStdString();
    ASSERT_EQ(library.tracks.size(), 2u);
    const RekordboxXmlTrack& a = library.tracks[0];
    EXPECT_EQ(a.trackId, 7);
    EXPECT_EQ(a.path, QFileInfo(drive.path()).canonicalFilePath() +
                          QStringLiteral("/Music/Cafe\u0301 #1? it's.wav"));
    EXPECT_EQ(a.key, a.path.normalized(QString::NormalizationForm_C));
    EXPECT_EQ(a.title, QStringLiteral("Title"));
    EXPECT_EQ(a.tonality, QStringLiteral("Am"));
    EXPECT_FALSE(a.dateAdded.has_value())
        << "an invalid date is left to the job (the current time)";
    EXPECT_EQ(a.rating, 60);
    EXPECT_EQ(a.bpm, 127);
    EXPECT_EQ(a.lengthSeconds, 205);
    EXPECT_EQ(a.size, 123456789012LL);

    EXPECT_EQ(a.hotCues[0].position, 66150.0);
    EXPECT_EQ(a.hotCues[0].name, QStringLiteral("Cue 1"));
    ASSERT_TRUE(a.hotCues[0].colour.has_value()) << "this colour is not a default of pad 1";
    EXPECT_FALSE(a.hotCues[3].colour.has_value())
        << "a default colour of pad 4 keeps the palette's";
    EXPECT_EQ(a.hotCues[3].name, QStringLiteral("Drop"));
    EXPECT_TRUE(a.hotCues[1].set) << "a hot cue with an End stays a hot cue";
    EXPECT_FALSE(a.hotCues[2].set) << "a negative start is skipped";
    ASSERT_EQ(a.loops.size(), 8u) << "the ninth loop is dropped";
    EXPECT_EQ(a.loops[0].name, QStringLiteral("Intro"));
    EXPECT_EQ(a.loops[1].name, QStringLiteral("Loop 2"));
    EXPECT_EQ(a.loops[0].in, 44100.0);
    EXPECT_EQ(a.loops[0].out, 88200.0);
    EXPECT_EQ(library.tracks[1].loops.at(0).out, 72000.0);
    EXPECT_EQ(library.tracks[1].dateAdded,
              QDateTime(QDate(2020, 1, 2), QTime(0, 0)).toSecsSinceEpoch());
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("Unexpected cue/loop data")), 2);
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("Hot cue number 9 out of range")), 1);

    const std::pair<int, int> ratings[] = {{0, 0},     {51, 20},   {128, 50},
                                           {255, 100}, {300, 100}, {-5, 0}};
    for (const auto& r : ratings) {
        EXPECT_EQ(RekordboxXmlReader::rating(r.first), r.second) << r.first;
    }
}

TEST_F(RekordboxXml, SkippedTracksAndThePlaylistTree)
{
    qbtest::TempDir outside;
    ASSERT_TRUE(WavWriter::write(outside.filePath(QStringLiteral("o.wav")), 44100));
    RekordboxXmlWriter xml;
    xml.entries = QStringLiteral("many");
    xml.tracks.push_back(track(QStringLiteral("1"), QStringLiteral("a.wav"), 44100));
    xml.tracks.push_back(track(QStringLiteral("2"), QStringLiteral("a.wav"), 44100)); // same path
    xml.tracks.push_back(track(QStringLiteral("x"), QStringLiteral("c.wav"), 44100)); // bad TrackID
    xml.tracks.push_back(track(QStringLiteral("4"), QStringLiteral("d.txt"), 44100)); // unsupported
    xml.tracks.push_back(track(QStringLiteral("5"), QStringLiteral("gone.wav"), 44100, false));
    RekordboxXmlWriter::Track away =
        track(QStringLiteral("6"), QStringLiteral("e.wav"), 44100, false);
    away.attributes[1].second =
        RekordboxXmlWriter::location(outside.filePath(QStringLiteral("o.wav")));
    xml.tracks.push_back(away);
    xml.tracks.push_back(track(QStringLiteral("9"), QStringLiteral("f.wav"), 48000));

    using Node = RekordboxXmlWriter::Node;
    const Node deep{
        QStringLiteral("1"),
        QStringLiteral("House; Deep"),
        {QStringLiteral("9"), QStringLiteral("1"), QStringLiteral("9"), QStringLiteral("k")},
        {}};
    const Node unnamed{QStringLiteral("1"), QString(), {QStringLiteral("2")}, {}};
    const Node odd{QStringLiteral("4"), QStringLiteral("Odd"), {QStringLiteral("1")}, {}};
    xml.playlists = {Node{QStringLiteral("0"), QStringLiteral("Folder"), {}, {deep, odd}}, unnamed};

    RekordboxXmlLibrary library;
    QString error;
    qbtest::LogCapture log;
    ASSERT_TRUE(read(xml, library, error)) << error.toStdString();
    EXPECT_EQ(library.trackCount, 7) << "without a numeric Entries the TRACK elements count";
    ASSERT_EQ(library.tracks.size(), 2u);
    EXPECT_EQ(library.tracks[0].trackId, 1);
    EXPECT_EQ(library.tracks[1].trackId, 9);
    EXPECT_EQ(library.refusedPaths.size(), 2)
        << library.refusedPaths.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.containsWarning(QStringLiteral("Invalid Track element, TrackID not valid")));
    EXPECT_TRUE(log.containsWarning(QStringLiteral("Usupported track type")));
    EXPECT_TRUE(log.containsWarning(QStringLiteral("Invalid Node element, unkown type")));
    EXPECT_TRUE(log.containsWarning(QStringLiteral("Invalid Track element, Key not valid")));

    ASSERT_EQ(library.playlists.size(), 2u);
    const RekordboxXmlNode& folder = library.playlists[0];
    EXPECT_TRUE(folder.folder);
    ASSERT_EQ(folder.children.size(), 1u) << "a node of another type is left out with its content";
    EXPECT_EQ(folder.children[0].name, QStringLiteral("House Deep"));
    EXPECT_EQ(folder.children[0].trackIds, (std::vector<qint64>{9, 1, 9}));
    EXPECT_EQ(library.playlists[1].name, QStringLiteral("<no name>"));
    EXPECT_GT(library.playlistSteps, 1);
}

TEST_F(RekordboxXml, LocationsAndRefusedFiles)
{
    const std::pair<const char*, QString> locations[] = {
        {"file://localhost/Volumes/USB/My%20Music/a%25b.mp3",
         QStringLiteral("/Volumes/USB/My Music/a%b.mp3")},
        {"file://localhost/m/%23 1 #2?x'y.mp3", QStringLiteral("/m/# 1 #2?x'y.mp3")},
        {"file://localhost/m/Cafe%CC%81.mp3", QStringLiteral("/m/Caf\u00e9.mp3")},
        {"file:///m/a.mp3", QStringLiteral("/m/a.mp3")},
        {"", QString()},
    };
    for (const auto& l : locations) {
        EXPECT_EQ(RekordboxXmlReader::locationPath(QLatin1String(l.first)), l.second) << l.first;
    }

    RekordboxXmlWriter good;
    good.tracks.push_back(track(QStringLiteral("1"), QStringLiteral("a.wav"), 44100));
    const QByteArray valid = good.toXml();
    QByteArray entities = valid;
    entities.replace(
        "<DJ_PLAYLISTS",
        "<!DOCTYPE DJ_PLAYLISTS [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n<DJ_PLAYLISTS");
    const std::pair<QByteArray, const char*> damaged[] = {
        {QByteArray(), "Database file does not exist"},
        {valid.left(valid.size() - 40), "Cannot parse database file"},
        {entities, "declares entities"},
        {QByteArray("<?xml version=\"1.0\"?><DJ_PLAYLISTS/>"), "no COLLECTION"},
    };
    for (const auto& d : damaged) {
        QFile::remove(xmlPath());
        if (!d.first.isEmpty()) {
            ASSERT_TRUE(base.writeFile(QStringLiteral("rekordbox.xml"), d.first));
        }
        RekordboxXmlLibrary library;
        library.trackCount = -1;
        QString error;
        qbtest::LogCapture log;
        EXPECT_FALSE(RekordboxXmlReader::read(xmlPath(), ForeignPath({drive.path()}), pattern,
                                              library, error))
            << d.second;
        EXPECT_TRUE(error.startsWith(xmlPath() + QStringLiteral(": "))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(d.second))) << error.toStdString();
        EXPECT_EQ(library.trackCount, -1);
        EXPECT_EQ(log.count(QtCriticalMsg, xmlPath()), 1);
    }
}

} // namespace

TEST(RekordboxXmlValues, OptionalIntegersTakeOnlyWholeDecimalTexts)
{
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"4.2", std::nullopt}, {"-7", -7},          {"", std::nullopt},
        {"320", 320},          {"12x", std::nullopt}, {"2147483648", std::nullopt},
        {"0x10", std::nullopt}, {"007", 7},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(RekordboxXmlReader::optionalInt(QString::fromLatin1(text)), expected) << text;
}
