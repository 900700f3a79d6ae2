// Rekordbox analysis file pairs (".DAT"/".EXT") written byte by byte by the fixture writer: the
// cue entries of both lists, their merge and order, the memory cue colours, long comments, and
// damaged or refused files, which must give one error and no entries.
#include "importers/rekordbox/PDBReader.h"

#include "importers/tests/fixtures/AnalysisFileWriter.h"
#include "importers/tests/fixtures/FixtureFile.h"
#include "testsupport/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using qbfixtures::AnalysisFileWriter;
using qbtest::TempDir;
using Cue = AnalysisFileWriter::Cue;

const QString kDat = QStringLiteral("/PIONEER/USBANLZ/P001/ANLZ0000.DAT");
const QString kExt = QStringLiteral("/PIONEER/USBANLZ/P001/ANLZ0000.EXT");

AnalysisCue cue(quint32 hotCue, bool loop, quint32 time, quint32 loopTime, const QString& comment,
                quint32 color)
{
    AnalysisCue c;
    c.hotCue = hotCue;
    c.isMemory = hotCue == 0;
    c.isLoop = loop;
    c.time = time;
    c.loopTime = loopTime;
    c.comment = comment;
    c.color = color;
    return c;
}

Cue hot(quint32 n, quint32 time) { return Cue{n, false, time, 0, 0, {}, 0, 0, 0, 0}; }
Cue memoryLoop(quint32 time, quint32 end) { return Cue{0, true, time, end, 0, {}, 0, 0, 0, 0}; }

// A ".DAT" with hot cue 1 at 1000 ms and a memory loop 2000-6000 ms between filler tags.
AnalysisFileWriter datFile(const std::vector<Cue>& cues)
{
    AnalysisFileWriter dat;
    dat.addTag(AnalysisFileWriter::tag("PPTH", QByteArray(20, 'p')));
    dat.addTag(AnalysisFileWriter::basicList(cues));
    dat.addTag(AnalysisFileWriter::tag("PQTZ", QByteArray(40, 'q')));
    return dat;
}

AnalysisFileWriter extFile(const std::vector<Cue>& cues)
{
    AnalysisFileWriter ext;
    ext.addTag(AnalysisFileWriter::tag("PWV3", QByteArray(33, 'w')));
    ext.addTag(AnalysisFileWriter::extendedList(cues));
    return ext;
}

} // namespace

TEST(AnalysisCues, PairIsReadAndMergedWithCommentsAndColours)
{
    TempDir root;
    Cue intro = hot(1, 1000);
    intro.comment = QStringLiteral("Intro \u00e9");
    intro.red = 255;
    Cue extLoop = memoryLoop(2000, 6000);
    extLoop.colorId = 3;
    Cue memory = Cue{0, false, 500, 0, 9, QStringLiteral("Drop"), 0, 0, 0, 0}; // id beyond table
    ASSERT_TRUE(datFile({hot(1, 1000), memoryLoop(2000, 6000)}).write(root.path(), kDat));
    ASSERT_TRUE(extFile({intro, extLoop, memory}).write(root.path(), kExt));

    PDBReader reader(root.path());
    EXPECT_FALSE(reader.isValid()); // no export database is needed for analysis files
    std::vector<AnalysisCue> basic;
    std::vector<AnalysisCue> extended;
    ASSERT_TRUE(reader.readCueTags(kExt, basic, extended));
    EXPECT_TRUE(basic.empty());
    ASSERT_EQ(extended.size(), 3u);
    EXPECT_EQ(extended[2], cue(0, false, 500, 0, QStringLiteral("Drop"), 0));

    std::vector<AnalysisCue> cues;
    ASSERT_TRUE(reader.readAnalysisCues(cues, kDat));
    const std::vector<AnalysisCue> expected = {
        cue(1, false, 1000, 0, QStringLiteral("Intro \u00e9"), analysisCueColorWord(0, 255, 0, 0)),
        cue(0, true, 2000, 6000, QString(), analysisCueColorWord(1, 248, 160, 48))};
    EXPECT_EQ(cues, expected);

    // Without the ".EXT" file the ".DAT" entries come as they are, without comment or colour.
    ASSERT_TRUE(QFile::remove(root.path() + kExt));
    cues.clear();
    ASSERT_TRUE(reader.readAnalysisCues(cues, kDat));
    EXPECT_EQ(cues, (std::vector<AnalysisCue>{cue(1, false, 1000, 0, QString(), 0),
                                              cue(0, true, 2000, 6000, QString(), 0)}));
    EXPECT_TRUE(reader.analysisError().isEmpty());

    // A damaged ".EXT" file adds nothing; the ".DAT" entries still serve.
    QByteArray ext = extFile({intro}).toBytes();
    ext.chop(3);
    ASSERT_TRUE(qbfixtures::FixtureFile::write(root.path() + kExt, ext));
    cues.clear();
    ASSERT_TRUE(reader.readAnalysisCues(cues, kDat));
    EXPECT_EQ(cues.size(), 2u);
    EXPECT_TRUE(cues[0].comment.isEmpty());
}

TEST(AnalysisCues, MergeOrderAndMemoryColours)
{
    const AnalysisCue b1 = cue(1, false, 100, 0, QString(), 0);
    const AnalysisCue b2 = cue(2, false, 200, 0, QString(), 0);
    const AnalysisCue x1 = cue(1, false, 100, 0, QStringLiteral("one"), 5);
    const AnalysisCue x2 = cue(2, false, 200, 0, QStringLiteral("two"), 6);
    const AnalysisCue m = cue(0, true, 300, 400, QString(), 0);
    const AnalysisCue xm = cue(0, true, 300, 400, QStringLiteral("loop"), 7);
    const AnalysisCue xmOther = cue(0, true, 300, 401, QStringLiteral("other"), 8);
    struct Case
    {
        const char* name;
        std::vector<AnalysisCue> basic, extended, merged;
    };
    const Case cases[] = {
        {"first without twin, second with: both", {b1, b2}, {x2}, {b1, x2}},
        {"first with twin, second without: dropped", {b1, b2}, {x1}, {x1}},
        {"memory twin by time and loop end", {m}, {xmOther, xm}, {xm}},
        {"extended entries without partner are not taken", {b1}, {x2, xm}, {b1}},
        {"nothing in, nothing out", {}, {x1}, {}},
    };
    for (const Case& c : cases) {
        std::vector<AnalysisCue> out;
        mergeAnalysisCues(c.basic, c.extended, out);
        EXPECT_EQ(out, c.merged) << c.name;
    }

    std::vector<AnalysisCue> sorted = {x2, cue(0, true, 900, 1000, QString(), 0), x1,
                                       cue(0, true, 300, 500, QString(), 0), m};
    std::sort(sorted.begin(), sorted.end(), compareAnalysisCues);
    const std::vector<quint32> hotCues = {0, 0, 0, 1, 2};
    const std::vector<quint32> times = {300, 300, 900, 100, 200};
    const std::vector<quint32> ends = {400, 500, 1000, 0, 0};
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        EXPECT_EQ(sorted[i].hotCue, hotCues[i]) << i;
        EXPECT_EQ(sorted[i].time, times[i]) << i;
        EXPECT_EQ(sorted[i].loopTime, ends[i]) << i;
    }

    struct ColorCase
    {
        unsigned code, red, green, blue;
        uint32_t argb;
    };
    const ColorCase colors[] = {
        {1, 255, 0, 0, 0xffff0000u},   {42, 255, 0, 0, 0xffff2929u},
        {128, 0, 0, 0, 0xff7f7f7fu},   {255, 0, 0, 0, 0xffffffffu},
        {1, 248, 160, 48, 0xfff8a030u},
    };
    for (const ColorCase& c : colors)
        EXPECT_EQ(analysisCueCodedColor(analysisCueColorWord(c.code, c.red, c.green, c.blue)),
                  c.argb)
            << c.code << " " << c.red << " " << c.green << " " << c.blue;

    EXPECT_EQ(memoryCueColor(0), 0u);
    EXPECT_EQ(memoryCueColor(1), analysisCueColorWord(1, 248, 112, 248));
    EXPECT_EQ(memoryCueColor(8), analysisCueColorWord(1, 152, 8, 248));
    EXPECT_EQ(memoryCueColor(9), 0u);
    EXPECT_EQ(memoryCueColor(255), 0u);
}

TEST(AnalysisCues, LongCommentIsCutToTheLowByteOfItsLength)
{
    TempDir root;
    Cue longComment = hot(1, 10);
    longComment.comment = QString(200, QLatin1Char('a')); // 402 bytes with its 0: length byte 146
    Cue next = hot(2, 20);
    next.comment = QStringLiteral("next");
    ASSERT_TRUE(extFile({longComment, next}).write(root.path(), kExt));
    PDBReader reader(root.path());
    std::vector<AnalysisCue> basic;
    std::vector<AnalysisCue> extended;
    ASSERT_TRUE(reader.readCueTags(kExt, basic, extended)) << qPrintable(reader.analysisError());
    ASSERT_EQ(extended.size(), 2u);
    EXPECT_EQ(extended[0].comment, QString(73, QLatin1Char('a')));
    EXPECT_EQ(extended[1].comment, QStringLiteral("next"));
}

TEST(AnalysisCues, DamagedOrRefusedFilesGiveOneErrorAndNoEntries)
{
    TempDir root;
    TempDir outside;
    const QByteArray full = datFile({hot(1, 1000), memoryLoop(2000, 6000), hot(3, 3000)}).toBytes();
    PDBReader reader(root.path());
    std::vector<AnalysisCue> all;
    std::vector<AnalysisCue> unused;
    ASSERT_TRUE(qbfixtures::FixtureFile::write(root.path() + kDat, full));
    ASSERT_TRUE(reader.readCueTags(kDat, all, unused));
    ASSERT_EQ(all.size(), 3u);

    // Cut at every byte: either an error and nothing, or (at a tag boundary) a leading part.
    for (int cut = 0; cut < full.size(); ++cut) {
        ASSERT_TRUE(qbfixtures::FixtureFile::write(root.path() + kDat, full.left(cut)));
        std::vector<AnalysisCue> basic;
        std::vector<AnalysisCue> extended;
        if (reader.readCueTags(kDat, basic, extended)) {
            ASSERT_LE(basic.size(), all.size()) << cut;
            EXPECT_TRUE(std::equal(basic.begin(), basic.end(), all.begin())) << cut;
        } else {
            EXPECT_TRUE(basic.empty()) << cut;
            EXPECT_TRUE(reader.analysisError().startsWith(root.path() + kDat)) << cut;
        }
        EXPECT_TRUE(extended.empty());
    }

    auto withTag = [](const QByteArray& tag) {
        AnalysisFileWriter file;
        file.addTag(AnalysisFileWriter::basicList({hot(1, 1000)}));
        file.addTag(tag);
        return file.toBytes();
    };
    QByteArray shortEntry = AnalysisFileWriter::basicEntry(hot(2, 2000));
    shortEntry = shortEntry.left(30);
    shortEntry.replace(8, 4, AnalysisFileWriter::u32(30));
    QByteArray shortPcp2 = AnalysisFileWriter::extendedEntry(hot(2, 2000));
    shortPcp2 = shortPcp2.left(46);
    shortPcp2.replace(8, 4, AnalysisFileWriter::u32(46));
    QByteArray longComment = AnalysisFileWriter::extendedEntry(hot(2, 2000));
    longComment[43] = '\x7f'; // the comment and colour would reach past the tag
    struct Case
    {
        const char* name;
        QString path;
        QByteArray bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"tag of length 0", kDat, withTag(QByteArray("PQTZ") + QByteArray(8, '\0')), "length 0"},
        {"tag length past the end", kDat,
         withTag(QByteArray("PQTZ") + AnalysisFileWriter::u32(12) + AnalysisFileWriter::u32(0xfffffff0u)),
         "past the end"},
        {"header length past the end", kDat,
         QByteArray("PMAI") + AnalysisFileWriter::u32(0x7fffffff) + QByteArray(20, '\0'),
         "beyond the file"},
        {"basic entry shorter than its fields", kDat, withTag(shortEntry), "shorter than its fields"},
        {"extended entry shorter than its fields", kDat, withTag(shortPcp2), "shorter than its fields"},
        {"comment past its entry", kDat, withTag(longComment), "shorter than its fields"},
        {"parent reference", QStringLiteral("/PIONEER/../../x.DAT"), full, nullptr},
        {"missing", QStringLiteral("/PIONEER/USBANLZ/none.DAT"), QByteArray(), nullptr},
    };
    for (const Case& c : cases) {
        if (!c.bytes.isEmpty()) {
            ASSERT_TRUE(qbfixtures::FixtureFile::write(root.path() + kDat, c.bytes));
        }
        std::vector<AnalysisCue> basic;
        std::vector<AnalysisCue> extended;
        const bool read = reader.readCueTags(c.path, basic, extended);
        EXPECT_FALSE(read) << c.name;
        EXPECT_FALSE(reader.analysisError().isEmpty()) << c.name;
        if (c.reason) {
            EXPECT_TRUE(reader.analysisError().contains(QLatin1String(c.reason)))
                << c.name << ": " << qPrintable(reader.analysisError());
        }
        EXPECT_TRUE(basic.empty() && extended.empty()) << c.name;
        std::vector<AnalysisCue> cues = {all[0]};
        EXPECT_FALSE(reader.readAnalysisCues(cues, c.path)) << c.name;
        EXPECT_EQ(cues.size(), 1u) << c.name; // untouched
    }

    // A link out of the drive root is refused, as is a folder.
    ASSERT_TRUE(qbfixtures::FixtureFile::write(outside.path() + QStringLiteral("/x.DAT"), full));
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/x.DAT"),
                            root.path() + QStringLiteral("/PIONEER/link.DAT")));
    std::vector<AnalysisCue> basic;
    EXPECT_FALSE(reader.readCueTags(QStringLiteral("/PIONEER/link.DAT"), basic, unused));
    EXPECT_FALSE(reader.readCueTags(QStringLiteral("/PIONEER"), basic, unused));
    EXPECT_TRUE(basic.empty());
}
