// The update jobs end to end: a library of each format, written by the fixture writers over small
// WAV files on a drive, imported into that drive's real library databases; the tracks, their cue
// points and the lists are read back through the library. A second import of the unchanged file
// changes no byte of the database, a changed file changes exactly its differences, and a damaged
// file leaves the database as it was.
#include "DriveFixture.h"

#include "didiro/trackdata/CueData.h"
#include "importers/jobs/ITunesUpdateJobXml.h"
#include "importers/jobs/RekordBoxUpdateJob.h"
#include "importers/jobs/SeratoUpdateJob.h"
#include "importers/jobs/TraktorUpdateJob.h"
#include "importers/tests/fixtures/ITunesPlistWriter.h"
#include "importers/tests/fixtures/NmlWriter.h"
#include "importers/tests/fixtures/RekordboxXmlWriter.h"
#include "importers/tests/fixtures/SeratoLibraryWriter.h"
#include "importers/tests/fixtures/WavWriter.h"
#include "importers/traktor/NmlReader.h"
#include "importers/traktor/TraktorCollection.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EListType.h"
#include "librarian/List.h"
#include "librarian/PerformanceData.h"
#include "librarian/TrackCollection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace {

using namespace qbfixtures;

// A library in no program's format: what each row writes in its own.
struct FixtureTrack
{
    QString file; // below the drive's "Music"
    QString title;
    int rate = 44100;
    double cueMs = -1; // hot cue 1, when not negative
};

struct FixtureList
{
    QStringList path;
    bool folder = false;
    QStringList files;
};

struct FixtureLibrary
{
    std::vector<FixtureTrack> tracks;
    std::vector<FixtureList> lists;
};

FixtureLibrary firstLibrary()
{
    return {{{QStringLiteral("one.wav"), QStringLiteral("One"), 48000, 1500},
             {QStringLiteral("two.wav"), QStringLiteral("Two"), 44100, -1},
             {QStringLiteral("Three #?'.wav"), QStringLiteral("Three"), 44100, -1}},
            {{{QStringLiteral("Sets")}, true, {}},
             {{QStringLiteral("Sets"), QStringLiteral("Friday")},
              false,
              {QStringLiteral("one.wav"), QStringLiteral("two.wav")}},
             {{QStringLiteral("Warmup")}, false, {QStringLiteral("Three #?'.wav")}}}};
}

// "Two" renamed, "Three" gone, "Four" new.
FixtureLibrary changedLibrary()
{
    return {{{QStringLiteral("one.wav"), QStringLiteral("One"), 48000, 1500},
             {QStringLiteral("two.wav"), QStringLiteral("Two (edit)"), 44100, -1},
             {QStringLiteral("four.wav"), QStringLiteral("Four"), 48000, -1}},
            {{{QStringLiteral("Sets")}, true, {}},
             {{QStringLiteral("Sets"), QStringLiteral("Friday")},
              false,
              {QStringLiteral("one.wav"), QStringLiteral("two.wav")}},
             {{QStringLiteral("Warmup")}, false, {QStringLiteral("four.wav")}}}};
}

class ImportTest;

struct Format;
void PrintTo(const Format& format, std::ostream* out);

struct Format
{
    const char* name;
    int databaseKind;
    int listType;
    bool hasCues;
    bool hasFolders;
    // Writes the library in the format; answers the file a damage test cuts.
    std::function<QString(ImportTest&, const FixtureLibrary&)> write;
    std::function<std::unique_ptr<ForeignLibraryUpdateJob>(ImportTest&)> job;
};

class ImportTest : public ::testing::TestWithParam<Format>
{
public:
    ImportTest() : root(QString::fromStdString(drives.drive("DJDRIVE")))
    {
        main = drives.mainDatabase("DJDRIVE");
        for (int kind : {librarian::TraktorDatabase, librarian::RekordboxDatabase,
                         librarian::ITunesDatabase})
            drives.librarian().setSingleDatabase(kind, drives.databaseOfKind("DJDRIVE", kind));
    }

    QString music(const QString& file) const { return root + QStringLiteral("/Music/") + file; }
    QString canonical(const QString& file) const
    {
        return QFileInfo(music(file)).canonicalFilePath();
    }
    QString fileOutside(const QString& name) const { return QString::fromStdString(drives.fixture.path(name.toStdString())); }

    void writeAudio(const FixtureLibrary& library)
    {
        for (const FixtureTrack& track : library.tracks) {
            if (!QFileInfo::exists(music(track.file)))
                ASSERT_TRUE(WavWriter::write(music(track.file), track.rate));
        }
    }

    std::shared_ptr<librarian::Database> database(int kind)
    {
        if (kind == librarian::SeratoDatabase)
            return drives.librarian().getPerDeviceDatabase(root.toStdString());
        return drives.librarian().getSingleDatabase(kind);
    }

    std::unique_ptr<ForeignLibraryUpdateJob> import(const Format& format,
                                                    const FixtureLibrary& library)
    {
        writeAudio(library);
        lastFile = format.write(*this, library);
        std::unique_ptr<ForeignLibraryUpdateJob> job = format.job(*this);
        job->blockingExecute();
        return job;
    }

    static QString dump(const std::shared_ptr<librarian::Database>& database)
    {
        QString output;
        libtest::runShell(QString::fromStdString(drivetest::DriveFixture::metaFile(database)),
                          QStringLiteral(".dump"), &output);
        return output;
    }

    drivetest::DriveFixture drives;
    QString root;
    std::shared_ptr<librarian::Database> main;
    QString lastFile;
};

// ---- The formats ----------------------------------------------------------------------------

QString writeTraktor(ImportTest& test, const FixtureLibrary& library)
{
    NmlWriter nml;
    const auto key = [](const QString& file) {
        return QStringLiteral("DJDRIVE") + NmlWriter::traktorDir({QStringLiteral("Music")}) + file;
    };
    for (const FixtureTrack& track : library.tracks) {
        NmlWriter::Entry entry;
        entry.volume = QStringLiteral("DJDRIVE");
        entry.dir = NmlWriter::traktorDir({QStringLiteral("Music")});
        entry.file = track.file;
        entry.entry = {{QStringLiteral("TITLE"), track.title}};
        if (track.cueMs >= 0)
            entry.cues = {{0, 0, track.cueMs, 0, QStringLiteral("Drop")}};
        nml.entries.push_back(entry);
    }
    std::function<std::vector<NmlWriter::Node>(const QStringList&)> nodes =
        [&](const QStringList& parent) {
            std::vector<NmlWriter::Node> result;
            for (const FixtureList& list : library.lists) {
                if (list.path.mid(0, list.path.size() - 1) != parent)
                    continue;
                NmlWriter::Node node{list.path.last(), list.folder, {}, nodes(list.path)};
                for (const QString& file : list.files)
                    node.keys << key(file);
                result.push_back(node);
            }
            return result;
        };
    nml.playlists = nodes(QStringList());
    const QString path = test.fileOutside(QStringLiteral("collection.nml"));
    EXPECT_TRUE(nml.write(path));
    return path;
}

QString writeRekordbox(ImportTest& test, const FixtureLibrary& library)
{
    RekordboxXmlWriter xml;
    std::map<QString, QString> ids;
    for (const FixtureTrack& track : library.tracks) {
        const QString id = QString::number(ids.size() + 1);
        ids[track.file] = id;
        RekordboxXmlWriter::Track t;
        t.attributes = {{QStringLiteral("TrackID"), id},
                        {QStringLiteral("Location"), RekordboxXmlWriter::location(test.music(track.file))},
                        {QStringLiteral("SampleRate"), QString::number(track.rate)},
                        {QStringLiteral("Name"), track.title}};
        if (track.cueMs >= 0)
            t.marks.push_back({{QStringLiteral("Name"), QStringLiteral("Drop")},
                               {QStringLiteral("Type"), QStringLiteral("0")},
                               {QStringLiteral("Start"), QString::number(track.cueMs / 1000.0)},
                               {QStringLiteral("Num"), QStringLiteral("0")}});
        xml.tracks.push_back(t);
    }
    std::function<std::vector<RekordboxXmlWriter::Node>(const QStringList&)> nodes =
        [&](const QStringList& parent) {
            std::vector<RekordboxXmlWriter::Node> result;
            for (const FixtureList& list : library.lists) {
                if (list.path.mid(0, list.path.size() - 1) != parent)
                    continue;
                RekordboxXmlWriter::Node node{list.folder ? QStringLiteral("0") : QStringLiteral("1"),
                                              list.path.last(), {}, nodes(list.path)};
                for (const QString& file : list.files)
                    node.keys << ids[file];
                result.push_back(node);
            }
            return result;
        };
    xml.playlists = nodes(QStringList());
    const QString path = test.fileOutside(QStringLiteral("rekordbox.xml"));
    EXPECT_TRUE(xml.write(path));
    return path;
}

QString writeITunes(ImportTest& test, const FixtureLibrary& library)
{
    using W = ITunesPlistWriter;
    W plist;
    std::map<QString, int> ids;
    for (const FixtureTrack& track : library.tracks) {
        const int id = int(ids.size()) + 100;
        ids[track.file] = id;
        plist.tracks.push_back({{QStringLiteral("Track ID"), W::integer(id)},
                                {QStringLiteral("Name"), W::string(track.title)},
                                {QStringLiteral("Location"), W::string(W::location(test.music(track.file)))}});
    }
    for (const FixtureList& list : library.lists) {
        std::vector<int> items;
        for (const QString& file : list.files)
            items.push_back(ids[file]);
        if (list.folder) {
            // A folder lists the entries of the lists in it.
            for (const FixtureList& child : library.lists)
                if (child.path.mid(0, child.path.size() - 1) == list.path)
                    for (const QString& file : child.files)
                        items.push_back(ids[file]);
        }
        W::Dict dict{{QStringLiteral("Name"), W::string(list.path.last())},
                     {QStringLiteral("Playlist Persistent ID"), W::string(list.path.join(QLatin1Char('-')))}};
        if (list.path.size() > 1)
            dict.append({QStringLiteral("Parent Persistent ID"),
                         W::string(list.path.mid(0, list.path.size() - 1).join(QLatin1Char('-')))});
        if (list.folder)
            dict.append({QStringLiteral("Folder"), W::flag(true)});
        dict.append({QStringLiteral("Playlist Items"), W::items(items)});
        plist.playlists.push_back(dict);
    }
    const QString path = test.fileOutside(QStringLiteral("iTunes Library.xml"));
    EXPECT_TRUE(plist.write(path));
    return path;
}

QString writeSerato(ImportTest& test, const FixtureLibrary& library)
{
    std::vector<SeratoLibraryWriter::Track> tracks;
    for (const FixtureTrack& track : library.tracks) {
        SeratoLibraryWriter::Track t;
        t.path = QStringLiteral("Music/") + track.file;
        t.title = track.title;
        tracks.push_back(t);
    }
    EXPECT_TRUE(SeratoLibraryWriter::writeDatabase(test.root, SeratoLibraryWriter::database(tracks)));
    std::vector<std::pair<QString, QStringList>> crates;
    for (const FixtureList& list : library.lists) {
        QStringList files;
        for (const QString& file : list.files)
            files << QStringLiteral("Music/") + file;
        crates.emplace_back(list.path.join(QStringLiteral("%%")), files);
    }
    EXPECT_TRUE(SeratoLibraryWriter::writeCrates(test.root, crates));
    return test.root + QStringLiteral("/_Serato_/database V2");
}

std::weak_ptr<librarian::Librarian> librarianOf(ImportTest& test)
{
    return test.drives.fixture.librarian;
}

const QStringList kWav{QStringLiteral("wav")};
const QStringList kWavSuffix{QStringLiteral(".wav")};

const Format kFormats[] = {
    {"Traktor", librarian::TraktorDatabase, librarian::Playlist, true, true, writeTraktor,
     [](ImportTest& test) -> std::unique_ptr<ForeignLibraryUpdateJob> {
         return std::make_unique<TraktorUpdateJob>(librarianOf(test),
                                                   test.fileOutside(QStringLiteral("collection.nml")),
                                                   kWav, QLatin1String(NmlReader::kDefaultCompany));
     }},
    {"RekordboxXml", librarian::RekordboxDatabase, librarian::Playlist, true, true,
     writeRekordbox,
     [](ImportTest& test) -> std::unique_ptr<ForeignLibraryUpdateJob> {
         return std::make_unique<RekordBoxUpdateJob>(
             librarianOf(test), test.fileOutside(QStringLiteral("rekordbox.xml")), kWav);
     }},
    {"ITunes", librarian::ITunesDatabase, librarian::Playlist, false, true, writeITunes,
     [](ImportTest& test) -> std::unique_ptr<ForeignLibraryUpdateJob> {
         return std::make_unique<ITunesUpdateJobXml>(
             librarianOf(test), test.fileOutside(QStringLiteral("iTunes Library.xml")), kWavSuffix);
     }},
    {"Serato", librarian::SeratoDatabase, librarian::Crate, false, false, writeSerato,
     [](ImportTest& test) -> std::unique_ptr<ForeignLibraryUpdateJob> {
         return std::make_unique<SeratoUpdateJob>(librarianOf(test), kWav);
     }},
};

void PrintTo(const Format& format, std::ostream* out)
{
    *out << format.name;
}

// Path -> (folder, entries) of the database's lists of the type.
std::map<std::string, std::pair<bool, int>> listsOf(librarian::Database& database, int listType)
{
    std::map<std::string, std::pair<bool, int>> lists;
    for (const auto& list : database.getListsOfType(listType, database.getType()))
        lists[list->path.getValue()] = {list->isFolder.getValue(), list->countTrackEntries()};
    return lists;
}

TEST_P(ImportTest, LibraryOfEachFormatLandsInTheDriveLibrary)
{
    const Format& format = GetParam();
    const FixtureLibrary library = firstLibrary();
    std::unique_ptr<ForeignLibraryUpdateJob> job = import(format, library);
    ASSERT_EQ(job->status(), ThreadWeaver::JobInterface::Status_Success)
        << job->lastError().toStdString();
    EXPECT_EQ(job->report().added, 3);

    const std::shared_ptr<librarian::Database> db = database(format.databaseKind);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->getAllTracks()->size(), 3u);
    for (const FixtureTrack& track : library.tracks) {
        const std::shared_ptr<librarian::Track> stored =
            db->getTrackByPath(canonical(track.file).toStdString());
        ASSERT_TRUE(stored) << track.file.toStdString();
        EXPECT_EQ(stored->title.getValue(), track.title.toStdString());
        if (!format.hasCues || track.cueMs < 0)
            continue;
        const std::shared_ptr<librarian::PerformanceData> performance =
            db->getPerformanceDataByUniversalId(stored->getUniversalId());
        ASSERT_TRUE(performance && !performance->quickCues.isNull());
        const librarian::Blob blob = performance->quickCues.getValue();
        CueData cues;
        ASSERT_TRUE(cues.decodeFrom(qUncompress(
            QByteArray(reinterpret_cast<const char*>(blob.data()), int(blob.size())))));
        EXPECT_EQ(cues.position(0), track.cueMs * track.rate / 1000.0)
            << "the hot cue at the sample the file gave";
    }

    const auto lists = listsOf(*db, format.listType);
    const std::map<std::string, std::pair<bool, int>> expected{
        {"Sets;", {format.hasFolders, format.name == std::string("ITunes") ? 2 : 0}},
        {"Sets;Friday;", {false, 2}},
        {"Warmup;", {false, 1}}};
    EXPECT_EQ(lists, expected);
    EXPECT_EQ(drivetest::DriveFixture::integrity(db), QStringLiteral("ok"));
    EXPECT_EQ(main->getAllTracks()->size(), 0u) << "the drive's main library is not touched";

    // The same file again: not one byte of the library changes.
    const QString before = dump(db);
    job = import(format, library);
    ASSERT_EQ(job->status(), ThreadWeaver::JobInterface::Status_Success)
        << job->lastError().toStdString();
    EXPECT_EQ(job->report().added + job->report().updated + job->report().removed +
                  job->report().lists,
              0);
    EXPECT_EQ(dump(db), before);
}

TEST_P(ImportTest, ChangedFileChangesExactlyItsDifferences)
{
    const Format& format = GetParam();
    ASSERT_EQ(import(format, firstLibrary())->status(), ThreadWeaver::JobInterface::Status_Success);
    const std::shared_ptr<librarian::Database> db = database(format.databaseKind);
    const long long oneId =
        db->getTrackByPath(canonical(QStringLiteral("one.wav")).toStdString())->getUniversalId();

    std::unique_ptr<ForeignLibraryUpdateJob> job = import(format, changedLibrary());
    ASSERT_EQ(job->status(), ThreadWeaver::JobInterface::Status_Success)
        << job->lastError().toStdString();
    EXPECT_EQ(job->report().added, 1);
    EXPECT_EQ(job->report().updated, 1);
    EXPECT_EQ(job->report().removed, 1);
    EXPECT_EQ(db->getAllTracks()->size(), 3u);
    EXPECT_EQ(db->getTrackByPath(canonical(QStringLiteral("one.wav")).toStdString())->getUniversalId(),
              oneId)
        << "an unchanged track keeps its row";
    EXPECT_EQ(db->getTrackByPath(canonical(QStringLiteral("two.wav")).toStdString())->title.getValue(),
              "Two (edit)");
    EXPECT_FALSE(db->getTrackByPath(canonical(QStringLiteral("Three #?'.wav")).toStdString()));
    EXPECT_EQ(listsOf(*db, format.listType).at("Warmup;").second, 1);
}

TEST_P(ImportTest, DamagedFileLeavesTheLibraryAsItWas)
{
    const Format& format = GetParam();
    ASSERT_EQ(import(format, firstLibrary())->status(), ThreadWeaver::JobInterface::Status_Success);
    const std::shared_ptr<librarian::Database> db = database(format.databaseKind);
    const QString before = dump(db);

    // The changed library, cut in the middle of its file; a Serato database whose one record
    // names no file (Serato's reader takes what it can from a cut file).
    writeAudio(changedLibrary());
    const QString file = format.write(*this, changedLibrary());
    if (format.databaseKind == librarian::SeratoDatabase) {
        ASSERT_TRUE(SeratoLibraryWriter::writeDatabase(
            root, SeratoLibraryWriter::version() +
                      SeratoLibraryWriter::field(
                          "otrk", SeratoLibraryWriter::textField("tsng", QStringLiteral("x")))));
    } else {
        QFile cut(file);
        ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
        ASSERT_TRUE(cut.resize(cut.size() / 2));
        cut.close();
    }
    std::unique_ptr<ForeignLibraryUpdateJob> job = format.job(*this);
    job->blockingExecute();

    if (format.databaseKind == librarian::SeratoDatabase) {
        // A damaged "database V2" is that drive's error; its library stays.
        auto* serato = static_cast<SeratoUpdateJob*>(job.get());
        EXPECT_EQ(serato->failedSources().size(), 1);
    } else {
        EXPECT_EQ(job->status(), ThreadWeaver::JobInterface::Status_Failed);
        EXPECT_TRUE(job->lastError().contains(QFileInfo(file).fileName()))
            << job->lastError().toStdString();
    }
    EXPECT_EQ(dump(db), before);
}

// The step-by-step stop, shown on the Traktor format.
class ImportAbortTest : public ImportTest
{};

TEST_P(ImportAbortTest, AbortAtAnyStepLeavesTheLibraryAsItWas)
{
    const Format& format = GetParam();
    ASSERT_EQ(import(format, firstLibrary())->status(), ThreadWeaver::JobInterface::Status_Success);
    const std::shared_ptr<librarian::Database> db = database(format.databaseKind);
    const QString before = dump(db);

    // The changed library read as its job reads it, then written with a stop request at the
    // n-th check: nothing of it stays, whichever step it stopped.
    writeAudio(changedLibrary());
    format.write(*this, changedLibrary());
    TraktorCollection collection;
    QString error;
    ASSERT_EQ(NmlReader::read(fileOutside(QStringLiteral("collection.nml")),
                              QLatin1String(NmlReader::kDefaultCompany), ForeignPath({root}),
                              collection, error),
              NmlReader::Failure::None);
    const ImportedLibrary library = TraktorUpdateJob::toImported(collection);
    int written = 0;
    for (int stopAt = 1; written == 0 || stopAt < 12; ++stopAt) {
        int checks = 0;
        const LibraryMirror::Report report =
            LibraryMirror::write(db, library, [&] { return ++checks >= stopAt; });
        if (report.ok()) {
            written = stopAt;
            break;
        }
        EXPECT_EQ(report.code, 29) << stopAt;
        EXPECT_EQ(dump(db), before) << "stopped at check " << stopAt;
    }
    EXPECT_GT(written, 3) << "the stop was tried at several steps before the write got through";
}

INSTANTIATE_TEST_SUITE_P(Formats, ImportTest, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& info) {
                             return std::string(info.param.name);
                         });
INSTANTIATE_TEST_SUITE_P(Traktor, ImportAbortTest, ::testing::Values(kFormats[0]));

} // namespace
