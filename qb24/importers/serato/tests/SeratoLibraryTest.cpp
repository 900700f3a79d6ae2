// Serato "database V2", crate files and "neworder.pref" written byte by byte by the fixture writer
// into temporary drives: the track records and their fields, the crate tree, the scan of several
// drives with its path checks, and damaged files that must never be read outside their bytes.
#include "importers/serato/LibraryScan.h"

#include "importers/tests/fixtures/SeratoLibraryWriter.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

namespace {

using qbfixtures::SeratoLibraryWriter;
using SeratoDB::CrateNode;
using SeratoDB::Database;
using SeratoDB::LibraryScan;
using SeratoDB::TrackRecord;
using Track = SeratoLibraryWriter::Track;

QStringList pathsOf(const Database& database)
{
    QStringList paths;
    auto tracks = database.tracks();
    for (bool more = tracks.isValid(); more; more = tracks.next())
        paths.append(tracks.current().path);
    return paths;
}

std::vector<TrackRecord> recordsOf(const Database& database)
{
    std::vector<TrackRecord> records;
    auto tracks = database.tracks();
    for (bool more = tracks.isValid(); more; more = tracks.next())
        records.push_back(tracks.current());
    return records;
}

class SeratoLibrary : public ::testing::Test
{
protected:
    Database databaseOf(const QByteArray& bytes)
    {
        EXPECT_TRUE(SeratoLibraryWriter::writeDatabase(drive.path(), bytes));
        return Database(QDir(drive.filePath(QStringLiteral("_Serato_"))), QDir(drive.path()));
    }
    QString abs(const QString& relative) const
    {
        return drive.path() + QLatin1Char('/') + relative;
    }

    qbtest::TempDir drive;
};

TEST_F(SeratoLibrary, TrackRecordsAndTheirFields)
{
    Track first{QStringLiteral("Music/Cafe\u0301.mp3"),
                QStringLiteral("One"),
                QStringLiteral("Artist"),
                QStringLiteral("128.00"),
                QStringLiteral("Am"),
                QStringLiteral("03:25.50"),
                QStringLiteral("320.0kbps"),
                true,
                1234};
    Track noPath;
    noPath.title = QStringLiteral("Lost");
    Track second;
    second.path = QStringLiteral("Music/b.mp3");
    QByteArray bytes = SeratoLibraryWriter::database({first, noPath, second});
    bytes.insert(SeratoLibraryWriter::version().size(),
                 SeratoLibraryWriter::field("omrk", SeratoLibraryWriter::u32Field("uadd", 7)));

    qbtest::LogCapture log;
    const auto records = recordsOf(databaseOf(bytes));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].path, abs(QStringLiteral("Music/Caf\u00e9.mp3")));
    EXPECT_EQ(records[0].title, QStringLiteral("One"));
    EXPECT_EQ(records[0].artist, QStringLiteral("Artist"));
    EXPECT_EQ(records[0].bpm, QStringLiteral("128.00"));
    EXPECT_EQ(records[0].key, QStringLiteral("Am"));
    EXPECT_EQ(records[0].length, QStringLiteral("03:25.50"));
    EXPECT_EQ(records[0].bitrate, QStringLiteral("320.0kbps"));
    EXPECT_TRUE(records[0].hasFileSize);
    EXPECT_EQ(records[0].fileSize, 1234u);
    EXPECT_EQ(records[1].path, abs(QStringLiteral("Music/b.mp3")));
    EXPECT_FALSE(records[1].hasFileSize);
    EXPECT_TRUE(records[1].title.isEmpty());
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("Track is corrupted: no track path")), 1);
    EXPECT_FALSE(log.containsWarning(QStringLiteral("Not all data")));

    // With "/" as the base directory a relative path becomes an absolute one below it.
    SeratoLibraryWriter::writeDatabase(drive.path(), SeratoLibraryWriter::database({second}));
    EXPECT_EQ(pathsOf(Database(QDir(drive.filePath(QStringLiteral("_Serato_"))),
                               QDir(QStringLiteral("/")))),
              QStringList{QStringLiteral("/Music/b.mp3")});
}

// Records whose fields are repeated, too long or mislabelled: what each gives.
TEST_F(SeratoLibrary, RecordEdgeCases)
{
    using W = SeratoLibraryWriter;
    const QByteArray a = W::textField("pfil", QStringLiteral("a.mp3"));
    const QByteArray t = W::textField("tsng", QStringLiteral("T"));
    struct Case
    {
        const char* name;
        QByteArray record;
        QStringList paths;
        QStringList titles;
        const char* warning;
    };
    const Case cases[] = {
        {"a second file size starts the next record",
         W::field("otrk", a + W::u32Field("ufsb", 1) + W::u32Field("ufsb", 2) + t),
         {QStringLiteral("a.mp3")},
         {QString()},
         "Data was already read"},
        {"a second path starts the next record",
         W::field("otrk", a + t + W::textField("pfil", QStringLiteral("b.mp3"))),
         {QStringLiteral("a.mp3"), QStringLiteral("b.mp3")},
         {QStringLiteral("T"), QString()},
         "Data was already read"},
        {"a 65,535-byte unknown field is passed over",
         W::field("otrk", a + W::field("rxxx", QByteArray(65535, '\0')) + t),
         {QStringLiteral("a.mp3")},
         {QStringLiteral("T")},
         nullptr},
        {"a 65,536-byte field goes to recovery and is dropped",
         W::field("otrk", a + W::field("rxxx", QByteArray(65536, '\0')) + t),
         {QStringLiteral("a.mp3")},
         {QStringLiteral("T")},
         nullptr},
        {"a text length pointing into the next field is repaired",
         W::field("otrk", a + W::header("tsng", 20) + W::utf16(QStringLiteral("T")) +
                              W::textField("tart", QStringLiteral("Z"))),
         {QStringLiteral("a.mp3")},
         {QStringLiteral("T")},
         nullptr},
        {"an odd text length drops the last byte",
         W::field("otrk", a + W::field("tsng", W::utf16(QStringLiteral("Tx")).left(3))),
         {QStringLiteral("a.mp3")},
         {QStringLiteral("T")},
         nullptr},
    };
    for (const Case& c : cases) {
        qbtest::LogCapture log;
        const auto records = recordsOf(databaseOf(W::version() + c.record));
        QStringList paths;
        QStringList titles;
        for (const TrackRecord& record : records) {
            paths.append(QDir(drive.path()).relativeFilePath(record.path));
            titles.append(record.title);
        }
        EXPECT_EQ(paths, c.paths) << c.name;
        EXPECT_EQ(titles, c.titles) << c.name;
        if (c.warning) {
            EXPECT_TRUE(log.containsWarning(QLatin1String(c.warning))) << c.name;
        }
        EXPECT_FALSE(log.containsWarning(QStringLiteral("Not all data"))) << c.name;
    }
}

// Every cut of a database and a few kinds of garbage: no read outside the file's bytes (checked
// under the sanitizers), never more records than the intact file, and no path but the file's own
// gets past the path check (a cut path is read as far as it goes).
TEST_F(SeratoLibrary, DamagedDatabasesYieldFewerRecordsOnly)
{
    std::vector<Track> tracks;
    for (int i = 0; i < 4; ++i) {
        Track track;
        track.path = QStringLiteral("Music/%1.mp3").arg(i);
        track.title = QStringLiteral("Title %1").arg(i);
        track.hasFileSize = true;
        track.fileSize = 100u + i;
        tracks.push_back(track);
    }
    const QByteArray intact = SeratoLibraryWriter::database(tracks);
    const QStringList all = pathsOf(databaseOf(intact));
    ASSERT_EQ(all.size(), 4);
    for (const QString& path : all) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()) &&
                    drive.writeFile(QDir(drive.path()).relativeFilePath(path), "x"));
    }
    const ForeignPath check({drive.path()});

    qbtest::LogCapture log;
    for (int cut = 0; cut < intact.size(); cut += 3) {
        const QStringList paths = pathsOf(databaseOf(intact.left(cut)));
        EXPECT_LE(paths.size(), 4) << cut;
        for (const QString& path : paths) {
            EXPECT_TRUE(all.contains(path) || !check.check(path).accepted())
                << cut << " " << path.toStdString();
        }
    }
    for (int flip = 0; flip < intact.size(); flip += 5) {
        QByteArray damaged = intact;
        damaged[flip] = static_cast<char>(damaged[flip] ^ 0x5a);
        const QStringList paths = pathsOf(databaseOf(damaged));
        EXPECT_LE(paths.size(), 5) << flip;
    }

    log.clear();
    const Database garbage = databaseOf(QByteArray("RIFF\0\0\0\0WAVEfmt ", 16));
    EXPECT_FALSE(garbage.tracks().isValid());
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Database has no valid tracks")));
    QFile::remove(drive.filePath(QStringLiteral("_Serato_/database V2")));
    EXPECT_FALSE(garbage.tracks().isValid());
    EXPECT_TRUE(
        log.contains(QtCriticalMsg, QStringLiteral("Main tracks collection doesn't exist")));
}

TEST(SeratoCrateNode, TreeFromSeparatedNames)
{
    qbtest::LogCapture log;
    CrateNode root;
    for (const char* name : {"A", "A%%B", "A%%B%%C", "%%D", "X%%Y", "E%%", ""})
        root.insert(QString::fromLatin1(name), {});
    ASSERT_EQ(root.children().size(), 3u);
    EXPECT_EQ(root.children()[0]->name(), QStringLiteral("A"));
    EXPECT_EQ(root.children()[1]->name(), QStringLiteral("D"));
    EXPECT_EQ(root.children()[2]->name(), QStringLiteral("E"));
    const CrateNode& c = *root.children()[0]->children().at(0)->children().at(0);
    EXPECT_EQ(c.name(), QStringLiteral("C"));
    EXPECT_EQ(c.fullPath(), QStringLiteral("%%A%%B%%C"));
    EXPECT_TRUE(log.containsWarning(QStringLiteral("Did't find parent crate for a crate: %%X%%Y")));
    EXPECT_TRUE(log.containsWarning(QStringLiteral("Unexpected crate path: ")));
    EXPECT_FALSE(c.open().isValid());
}

// Crates from "neworder.pref" and "Subcrates", and the scan of two drives with its path checks.
TEST_F(SeratoLibrary, ScanOfDrivesWithCratesAndRefusedPaths)
{
    qbtest::TempDir second;
    qbtest::TempDir outside;
    for (const char* file : {"Music/a.mp3", "Music/b.mp3", "Music/c.mp3"}) {
        ASSERT_TRUE(drive.writeFile(QString::fromLatin1(file), "x"));
    }
    ASSERT_TRUE(outside.writeFile(QStringLiteral("x.mp3"), "x"));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("x.mp3")),
                            abs(QStringLiteral("Music/link.mp3"))));

    auto track = [](const char* path, const char* title) {
        Track t;
        t.path = QString::fromUtf8(path);
        t.title = QString::fromUtf8(title);
        return t;
    };
    ASSERT_TRUE(SeratoLibraryWriter::writeDatabase(
        drive.path(), SeratoLibraryWriter::database(
                          {track("Music/a.mp3", "old"), track("Music/b.mp3", "B"),
                           track("Music/missing.mp3", "M"), track("../../etc/passwd", "P"),
                           track("Music/link.mp3", "L"), track("Music/a.mp3", "new")})));
    ASSERT_TRUE(SeratoLibraryWriter::writeCrates(
        drive.path(),
        {{QStringLiteral("House"),
          {QStringLiteral("Music/a.mp3"), QStringLiteral("Music/link.mp3")}},
         {QStringLiteral("House%%Deep"), {QStringLiteral("Music/b.mp3")}},
         {QStringLiteral("Solo"), {QStringLiteral("Music/c.mp3")}}},
        {QStringLiteral("House%%Deep"), QStringLiteral("House"), QStringLiteral("House%%Deep"),
         QStringLiteral("Gone"), QStringLiteral("../../escape"), QStringLiteral("Solo")}));
    ASSERT_TRUE(outside.writeFile(QStringLiteral("escape.crate"), SeratoLibraryWriter::crate({})));
    // The second drive's database holds no record with a path: an error for that drive only.
    ASSERT_TRUE(SeratoLibraryWriter::writeDatabase(
        second.path(), SeratoLibraryWriter::version() +
                           SeratoLibraryWriter::field("otrk", SeratoLibraryWriter::textField(
                                                                  "tsng", QStringLiteral("x")))));

    const ForeignPath paths({drive.path(), second.path()});
    const auto source = [](const qbtest::TempDir& root) {
        return LibraryScan::Source{QDir(root.filePath(QStringLiteral("_Serato_"))),
                                   QDir(root.path())};
    };
    qbtest::LogCapture log;
    const LibraryScan::Result result = LibraryScan::read({source(drive), source(second)}, paths);
    EXPECT_FALSE(result.aborted);
    const QString root = QDir(drive.path()).canonicalPath() + QLatin1Char('/');
    QStringList keys = result.tracks.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{root + QStringLiteral("Music/a.mp3"),
                                 root + QStringLiteral("Music/b.mp3")}));
    EXPECT_EQ(result.tracks.value(root + QStringLiteral("Music/a.mp3")).title,
              QStringLiteral("new"));
    EXPECT_EQ(result.refusedPaths.size(), 3)
        << result.refusedPaths.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(result.failedSources,
              QStringList{second.filePath(QStringLiteral("_Serato_/database V2"))});
    EXPECT_TRUE(log.containsWarning(QStringLiteral("Referenced crate \"Gone\" does not exist")));
    EXPECT_TRUE(log.containsWarning(QStringLiteral("lies outside")));
    EXPECT_TRUE(log.containsWarning(QStringLiteral("Did't find parent crate")));

    ASSERT_EQ(result.databases.size(), 2u);
    const CrateNode& crates = result.databases[0].crates();
    ASSERT_EQ(crates.children().size(), 2u);
    const CrateNode& house = *crates.children()[0];
    ASSERT_EQ(house.children().size(), 1u);
    EXPECT_EQ(house.children()[0]->fullPath(), QStringLiteral("%%House%%Deep"));
    QStringList refused;
    EXPECT_EQ(LibraryScan::crateTracks(house, paths, &refused),
              QStringList{root + QStringLiteral("Music/a.mp3")});
    EXPECT_EQ(refused.size(), 1);
    EXPECT_EQ(LibraryScan::crateTracks(*house.children()[0], paths),
              QStringList{root + QStringLiteral("Music/b.mp3")});
    EXPECT_EQ(LibraryScan::crateTracks(*crates.children()[1], paths),
              QStringList{root + QStringLiteral("Music/c.mp3")});
    EXPECT_TRUE(result.databases[1].crates().children().empty());

    std::atomic<bool> abort{true};
    EXPECT_TRUE(LibraryScan::read({source(drive)}, paths, &abort).aborted);
}

} // namespace
