// Writes the seed inputs of the importers' fuzz targets with the fixture writers: one folder per
// target below the folder given, each with a few valid files of its format.
// Usage: importers_fuzz_seeds <folder>
#include "importers/tests/fixtures/AnalysisFileWriter.h"
#include "importers/tests/fixtures/ITunesPlistWriter.h"
#include "importers/tests/fixtures/NmlWriter.h"
#include "importers/tests/fixtures/PdbWriter.h"
#include "importers/tests/fixtures/RekordboxXmlWriter.h"
#include "importers/tests/fixtures/SeratoLibraryWriter.h"
#include "importers/tests/fixtures/SeratoMarkersWriter.h"
#include "importers/tests/fixtures/FixtureFile.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

using namespace qbfixtures;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: importers_fuzz_seeds <folder>\n");
        return 2;
    }
    const QString root = args[1];
    bool ok = true;
    const auto seed = [&](const char* target, const char* name, const QByteArray& bytes) {
        ok = FixtureFile::write(root + QLatin1Char('/') + QLatin1String(target) + QLatin1Char('/') +
                                    QLatin1String(name),
                                bytes) &&
             ok;
    };

    SeratoLibraryWriter::Track track;
    track.path = QStringLiteral("Music/a.mp3");
    track.title = QStringLiteral("Title");
    track.bpm = QStringLiteral("128.00");
    track.hasFileSize = true;
    track.fileSize = 1234;
    seed("serato_database", "database", SeratoLibraryWriter::database({track, track}));
    seed("serato_database", "crate", SeratoLibraryWriter::crate({QStringLiteral("Music/a.mp3")}));

    const QByteArray entries =
        SeratoMarkersWriter::color(0xff0000) +
        SeratoMarkersWriter::cue(0, 1500, 0xcc0000, QStringLiteral("Intro")) +
        SeratoMarkersWriter::loop(0, 1000, 2000, 0x27aae1, QStringLiteral("L")) +
        SeratoMarkersWriter::bpmLock(true);
    seed("serato_markers", "object", QByteArray(1, '\0') + SeratoMarkersWriter::object(entries));
    seed("serato_markers", "base64",
         QByteArray(1, '\1') + SeratoMarkersWriter::base64Object(entries));
    seed("serato_markers", "payload", QByteArray(1, '\2') + SeratoMarkersWriter::payload(entries));

    NmlWriter nml;
    NmlWriter::Entry entry;
    entry.volume = QStringLiteral("USB");
    entry.dir = NmlWriter::traktorDir({QStringLiteral("Music")});
    entry.file = QStringLiteral("a.mp3");
    entry.entry = {{QStringLiteral("TITLE"), QStringLiteral("Title")}};
    entry.info = {{QStringLiteral("RANKING"), QStringLiteral("153")},
                  {QStringLiteral("IMPORT_DATE"), QStringLiteral("2020/1/2")}};
    entry.bpm = QStringLiteral("128");
    entry.keyValue = QStringLiteral("21");
    entry.cues = {{0, 1, 1500, 0, QStringLiteral("n.n.")},
                  {5, 2, 1000, 500, QStringLiteral("Loop")}};
    nml.entries = {entry};
    nml.playlists = {
        {QStringLiteral("Folder"),
         true,
         {},
         {{QStringLiteral("List"), false, {QStringLiteral("USB/:Music/:a.mp3")}, {}}}}};
    seed("nml", "collection.nml", nml.toXml());

    RekordboxXmlWriter rekordbox;
    RekordboxXmlWriter::Track rt;
    rt.attributes = {{QStringLiteral("TrackID"), QStringLiteral("1")},
                     {QStringLiteral("Location"),
                      RekordboxXmlWriter::location(QStringLiteral("/media/USB/a.mp3"))},
                     {QStringLiteral("SampleRate"), QStringLiteral("44100")},
                     {QStringLiteral("Rating"), QStringLiteral("255")}};
    rt.marks = {{{QStringLiteral("Num"), QStringLiteral("0")},
                 {QStringLiteral("Start"), QStringLiteral("1.5")}},
                {{QStringLiteral("Num"), QStringLiteral("-1")},
                 {QStringLiteral("Start"), QStringLiteral("1")},
                 {QStringLiteral("End"), QStringLiteral("2")}}};
    rekordbox.tracks = {rt};
    rekordbox.playlists = {
        {QStringLiteral("0"),
         QStringLiteral("Folder"),
         {},
         {{QStringLiteral("1"), QStringLiteral("List"), {QStringLiteral("1")}, {}}}}};
    seed("rekordbox_xml", "rekordbox.xml", rekordbox.toXml());

    ITunesPlistWriter itunes;
    itunes.tracks = {
        {{QStringLiteral("Track ID"), ITunesPlistWriter::integer(1)},
         {QStringLiteral("Location"), ITunesPlistWriter::string(ITunesPlistWriter::location(
                                          QStringLiteral("/media/USB/a.mp3")))},
         {QStringLiteral("Rating"), ITunesPlistWriter::integer(80)}}};
    itunes.playlists = {
        {{QStringLiteral("Name"), ITunesPlistWriter::string(QStringLiteral("List"))},
         {QStringLiteral("Playlist Items"), ITunesPlistWriter::items({1})}}};
    seed("itunes_xml", "library.xml", itunes.toXml());

    PdbWriter pdb;
    PdbWriter::Track pt;
    pt.id = 1;
    pt.title = PdbWriter::string(QStringLiteral("Title"));
    pt.filePath = PdbWriter::string(QStringLiteral("/Contents/a.mp3"));
    pdb.addRow(0, PdbWriter::trackRow(pt));
    pdb.addRow(1, PdbWriter::nameRow(1, 1, PdbWriter::longUtf16(QStringLiteral("Genre"))));
    pdb.addRow(2, PdbWriter::nameRow(2, 1, PdbWriter::longUtf8("Artist")));
    pdb.addRow(7,
               PdbWriter::playlistRow(0, 0, 1, false, PdbWriter::string(QStringLiteral("List"))));
    pdb.addRow(8, PdbWriter::entryRow(1, 1, 1));
    seed("export_pdb", "export.pdb", pdb.toBytes());

    using Cue = AnalysisFileWriter::Cue;
    const Cue hotCue{1, false, 1000, 0, 0, QStringLiteral("Intro"), 1, 255, 0, 0};
    const Cue memoryLoop{0, true, 2000, 6000, 3, QString(), 0, 0, 0, 0};
    AnalysisFileWriter dat;
    dat.addTag(AnalysisFileWriter::tag("PPTH", QByteArray(16, 'p')));
    dat.addTag(AnalysisFileWriter::basicList({hotCue, memoryLoop}));
    AnalysisFileWriter ext;
    ext.addTag(AnalysisFileWriter::extendedList({hotCue, memoryLoop}));
    const QByteArray datBytes = dat.toBytes();
    seed("analysis_files", "pair",
         AnalysisFileWriter::u32(static_cast<quint32>(datBytes.size())) + datBytes + ext.toBytes());
    return ok ? 0 : 1;
}
