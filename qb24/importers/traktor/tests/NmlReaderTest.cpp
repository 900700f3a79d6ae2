// Traktor collection files written by the fixture writer over WAV files in a temporary drive: the
// values of the entries, cue points and loops, the playlist tree, the refused paths, and files
// refused whole (which leave the collection as it was).
#include "importers/traktor/NmlReader.h"

#include "importers/tests/fixtures/NmlWriter.h"
#include "importers/tests/fixtures/WavWriter.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using qbfixtures::NmlWriter;
using qbfixtures::WavWriter;

class TraktorNml : public ::testing::Test
{
protected:
    TraktorNml() : drive(base.filePath(QStringLiteral("DJDRIVE"))) { QDir().mkpath(drive); }

    // An entry for a WAV file written below the drive's "Music" folder.
    NmlWriter::Entry entry(const QString& file, int rate = 44100)
    {
        EXPECT_TRUE(WavWriter::write(drive + QStringLiteral("/Music/") + file, rate));
        NmlWriter::Entry e;
        e.volume = QStringLiteral("DJDRIVE");
        e.dir = NmlWriter::traktorDir({QStringLiteral("Music")});
        e.file = file;
        return e;
    }

    NmlReader::Failure read(const NmlWriter& nml, TraktorCollection& collection, QString& error)
    {
        EXPECT_TRUE(nml.write(nmlPath()));
        return NmlReader::read(nmlPath(), QLatin1String(NmlReader::kDefaultCompany),
                               ForeignPath({drive}), collection, error);
    }

    QString nmlPath() const { return base.filePath(QStringLiteral("collection.nml")); }
    QString canonical(const QString& relative) const
    {
        return QFileInfo(drive).canonicalFilePath() + QLatin1Char('/') + relative;
    }

    qbtest::TempDir base;
    QString drive;
};

TEST_F(TraktorNml, EntryValuesAndConversions)
{
    NmlWriter nml;
    NmlWriter::Entry first = entry(QStringLiteral("Cafe\u0301 #?'.wav"));
    first.entry = {{QStringLiteral("TITLE"), QStringLiteral("One")},
                   {QStringLiteral("ARTIST"), QStringLiteral("DJ")},
                   {QStringLiteral("AUDIO_ID"), QStringLiteral("AbC=")},
                   {QStringLiteral("MODIFIED_DATE"), QStringLiteral("2021/3/4")},
                   {QStringLiteral("MODIFIED_TIME"), QStringLiteral("3600")}};
    first.info = {{QStringLiteral("BITRATE"), QStringLiteral("320000")},
                  {QStringLiteral("RANKING"), QStringLiteral("255")},
                  {QStringLiteral("PLAYTIME"), QStringLiteral("205")},
                  {QStringLiteral("GENRE"), QStringLiteral("House")},
                  {QStringLiteral("IMPORT_DATE"), QStringLiteral("2020/5")}};
    first.bpm = QStringLiteral("127.99");
    first.keyValue = QStringLiteral("21");
    nml.entries.push_back(first);

    struct Case
    {
        const char* ranking;
        const char* bpm;
        const char* key;
        std::optional<int> rating;
        std::optional<double> parsedBpm;
        std::optional<int> libraryKey;
    };
    const Case cases[] = {
        {"153", "abc", "12", 60, std::nullopt, 19},
        {"50", "120", "24", 0, 120.0, std::nullopt},
        {"0", "", "x", 0, std::nullopt, 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        NmlWriter::Entry e = entry(QStringLiteral("case%1.wav").arg(i));
        e.info = {{QStringLiteral("RANKING"), QLatin1String(cases[i].ranking)}};
        e.bpm = QLatin1String(cases[i].bpm);
        e.keyValue = QLatin1String(cases[i].key);
        nml.entries.push_back(e);
    }

    TraktorCollection collection;
    QString error;
    ASSERT_EQ(read(nml, collection, error), NmlReader::Failure::None) << error.toStdString();
    ASSERT_EQ(collection.entries.size(), 4u);
    EXPECT_EQ(collection.version, 19);
    EXPECT_EQ(collection.entryCount, 4);
    const TraktorEntry& e = collection.entries[0];
    EXPECT_EQ(e.collectionPath, QStringLiteral("DJDRIVE/Music/Caf\u00e9 #?'.wav"));
    EXPECT_EQ(e.path, canonical(QStringLiteral("Music/Cafe\u0301 #?'.wav")))
        << "the file as it is on disk";
    EXPECT_EQ(e.fileName, QStringLiteral("Caf\u00e9 #?'.wav"));
    EXPECT_EQ(e.drive, QStringLiteral("DJDRIVE"));
    EXPECT_EQ(e.title, QStringLiteral("One"));
    EXPECT_EQ(e.audioId, QStringLiteral("AbC="));
    EXPECT_EQ(e.modifiedDate, QDateTime(QDate(2021, 3, 4), QTime(0, 0)).toSecsSinceEpoch());
    EXPECT_EQ(e.modifiedTime, 3600);
    EXPECT_EQ(e.bitrate, 320);
    EXPECT_EQ(e.rating, 100);
    EXPECT_EQ(e.lengthSeconds, 205);
    EXPECT_EQ(e.genre, QStringLiteral("House"));
    EXPECT_FALSE(e.importDate.has_value()) << "a date of two parts is ignored";
    EXPECT_DOUBLE_EQ(e.bpm.value_or(0), 127.99);
    EXPECT_EQ(e.key, 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TraktorEntry& c = collection.entries[i + 1];
        EXPECT_EQ(c.rating, cases[i].rating) << i;
        EXPECT_EQ(c.bpm, cases[i].parsedBpm) << i;
        EXPECT_EQ(c.key, cases[i].libraryKey) << i;
    }
}

TEST_F(TraktorNml, CuePointsAndLoops)
{
    NmlWriter nml;
    NmlWriter::Entry e = entry(QStringLiteral("cues.wav"), 48000);
    e.cues = {
        {0, 2, 1500, 0, QStringLiteral("n.n.")},   {5, 0, 1000, 500, QStringLiteral("n.n.")},
        {4, 3, 250.5, 0, QStringLiteral("Drop")},  {5, 1, 0, 100, QStringLiteral("AutoGrid")},
        {0, 4, 10, 0, QStringLiteral("AutoGrid")}, {0, -1, 99, 0, QStringLiteral("none")},
        {0, 8, 99, 0, QStringLiteral("none")},     {7, 5, 99, 0, QStringLiteral("other type")},
        {0, 3, 300, 0, QStringLiteral("Later")}};
    nml.entries.push_back(e);
    TraktorCollection collection;
    QString error;
    ASSERT_EQ(read(nml, collection, error), NmlReader::Failure::None);
    const TraktorEntry& entry = collection.entries.at(0);
    EXPECT_TRUE(entry.hasCues());
    EXPECT_TRUE(entry.hasLoops());
    EXPECT_EQ(entry.cues[2].name, QStringLiteral("Cue 3"));
    EXPECT_EQ(TraktorEntry::toSamples(entry.cues[2].startMs, 44100), 66150.0);
    EXPECT_EQ(entry.cues[3].name, QStringLiteral("Later")) << "a later element for a slot wins";
    EXPECT_EQ(entry.cues[4].name, QStringLiteral("Cue 5"));
    EXPECT_FALSE(entry.cues[5].set) << "a type other than cue or loop is ignored";
    EXPECT_EQ(entry.loops[0].name, QStringLiteral("Loop 1"));
    EXPECT_EQ(TraktorEntry::toSamples(entry.loops[0].startMs, 48000), 48000.0);
    EXPECT_EQ(TraktorEntry::toSamples(entry.loops[0].startMs + entry.loops[0].lengthMs, 48000),
              72000.0);
    EXPECT_EQ(entry.loops[1].name, QStringLiteral("AutoGrid"));
    for (std::size_t i : {0, 1, 6, 7}) {
        EXPECT_FALSE(entry.cues[i].set) << i;
    }
    EXPECT_FALSE(TraktorEntry::toSamples(1000, 0).has_value()) << "no sample rate, no position";
}

TEST_F(TraktorNml, PlaylistTreeAndRefusedPaths)
{
    qbtest::TempDir outside;
    ASSERT_TRUE(WavWriter::write(outside.filePath(QStringLiteral("x.wav")), 44100));
    NmlWriter nml;
    nml.entries.push_back(entry(QStringLiteral("a.wav")));
    nml.entries.push_back(entry(QStringLiteral("b.wav"), 48000));
    NmlWriter::Entry duplicate = nml.entries[0];
    duplicate.entry = {{QStringLiteral("TITLE"), QStringLiteral("second")}};
    nml.entries.push_back(duplicate);
    NmlWriter::Entry otherVolume = entry(QStringLiteral("c.wav"));
    otherVolume.volume = QStringLiteral("Macintosh HD");
    nml.entries.push_back(otherVolume);
    NmlWriter::Entry climbing = entry(QStringLiteral("d.wav"));
    climbing.dir = NmlWriter::traktorDir(
        {QStringLiteral("Music"), QStringLiteral(".."), QStringLiteral("Music")});
    nml.entries.push_back(climbing);
    NmlWriter::Entry missing;
    missing.volume = QStringLiteral("DJDRIVE");
    missing.dir = NmlWriter::traktorDir({QStringLiteral("Music")});
    missing.file = QStringLiteral("missing.wav");
    nml.entries.push_back(missing);
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("x.wav")),
                            drive + QStringLiteral("/Music/link.wav")));
    NmlWriter::Entry link = missing;
    link.file = QStringLiteral("link.wav");
    nml.entries.push_back(link);

    NmlWriter::Node deep{QStringLiteral("Deep"),
                         false,
                         {QStringLiteral("DJDRIVE/:Music/:b.wav"),
                          QStringLiteral("DJDRIVE/:Music/:a.wav"),
                          QStringLiteral("DJDRIVE/:Music/:b.wav")},
                         {}};
    NmlWriter::Node empty{QStringLiteral("Empty"), true, {}, {}};
    NmlWriter::Node house{QStringLiteral("House"), true, {}, {deep, empty}};
    NmlWriter::Node unknown{QStringLiteral("Unknown"), false, {QStringLiteral("Other/:x.wav")}, {}};
    nml.playlists = {house, unknown};

    TraktorCollection collection;
    QString error;
    qbtest::LogCapture log;
    ASSERT_EQ(read(nml, collection, error), NmlReader::Failure::None);
    ASSERT_EQ(collection.entries.size(), 2u);
    EXPECT_TRUE(collection.entries[0].title.isEmpty()) << "the first entry of a path wins";
    EXPECT_EQ(collection.entries[1].path, canonical(QStringLiteral("Music/b.wav")));
    EXPECT_EQ(collection.refusedPaths.size(), 4)
        << collection.refusedPaths.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(collection.refusedPaths.filter(QStringLiteral("Macintosh HD"))
                    .value(0)
                    .endsWith(QStringLiteral("not an absolute path")));
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("Entry skipped:")), 4);

    EXPECT_EQ(collection.playlistCount, 3);
    ASSERT_EQ(collection.playlists.size(), 2u);
    const TraktorPlaylistNode& folder = collection.playlists[0];
    EXPECT_TRUE(folder.folder);
    ASSERT_EQ(folder.children.size(), 2u);
    EXPECT_EQ(folder.children[0].members, (QStringList{QStringLiteral("DJDRIVE/Music/b.wav"),
                                                       QStringLiteral("DJDRIVE/Music/a.wav"),
                                                       QStringLiteral("DJDRIVE/Music/b.wav")}));
    EXPECT_EQ(folder.children[0].members[0], collection.entries[1].collectionPath);
    EXPECT_TRUE(folder.children[1].folder);
    EXPECT_TRUE(folder.children[1].children.empty());
    EXPECT_FALSE(collection.playlists[1].folder);
}

// Files refused whole: one error naming the file and the reason, and the collection untouched.
TEST_F(TraktorNml, RefusedFilesLeaveTheCollectionAlone)
{
    NmlWriter good;
    good.entries.push_back(entry(QStringLiteral("a.wav")));
    const QByteArray valid = good.toXml();
    NmlWriter oldVersion = good;
    oldVersion.version = 18;
    NmlWriter company = good;
    company.company = company.company.toUpper();
    NmlWriter program = good;
    program.program = QStringLiteral("traktor");
    QByteArray entities = valid;
    entities.replace(
        "<NML", "<!DOCTYPE NML [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>\n<NML");
    struct Case
    {
        const char* name;
        QByteArray bytes; // empty: no file at all
        NmlReader::Failure failure;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", QByteArray(), NmlReader::Failure::Missing, "File does not exist"},
        {"version 18", oldVersion.toXml(), NmlReader::Failure::Version, "version 18"},
        {"company in capitals", company.toXml(), NmlReader::Failure::NotTraktor, "Not an official"},
        {"program in lower case", program.toXml(), NmlReader::Failure::NotTraktor,
         "Program : traktor"},
        {"truncated", valid.left(valid.size() / 2), NmlReader::Failure::Malformed,
         "Error reading file contents"},
        {"entities", entities, NmlReader::Failure::Malformed, "declares entities"},
        {"another root", QByteArray("<?xml version=\"1.0\"?><DJ_PLAYLISTS VERSION=\"1.0.0\"/>"),
         NmlReader::Failure::Malformed, "not NML"},
    };
    for (const Case& c : cases) {
        QFile::remove(nmlPath());
        if (!c.bytes.isEmpty()) {
            ASSERT_TRUE(base.writeFile(QStringLiteral("collection.nml"), c.bytes));
        }
        TraktorCollection collection;
        collection.version = -1;
        QString error;
        qbtest::LogCapture log;
        EXPECT_EQ(NmlReader::read(nmlPath(), QLatin1String(NmlReader::kDefaultCompany),
                                  ForeignPath({drive}), collection, error),
                  c.failure)
            << c.name;
        EXPECT_TRUE(error.startsWith(nmlPath() + QStringLiteral(": "))) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason)))
            << c.name << ": " << error.toStdString();
        EXPECT_EQ(collection.version, -1) << c.name;
        EXPECT_TRUE(collection.entries.empty()) << c.name;
        EXPECT_EQ(log.count(QtWarningMsg, nmlPath()), 1) << c.name;
    }
}

} // namespace
