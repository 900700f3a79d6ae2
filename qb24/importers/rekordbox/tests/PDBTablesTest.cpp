// Rekordbox export databases written byte by byte by the fixture writer: the tables' rows through
// page chains and row indexes, the kinds of strings, track rows, lookups by id, and damaged files
// (cut, looping chains, rows and strings pointing past the end) that must yield fewer rows only.
#include "importers/rekordbox/PDBReader.h"

#include "importers/tests/fixtures/PdbWriter.h"
#include "importers/tests/fixtures/FixtureFile.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

namespace {

using qbfixtures::PdbWriter;

QStringList names(const std::vector<PDBNamedRow>& rows)
{
    QStringList list;
    for (const PDBNamedRow& row : rows)
        list.append(QString::number(row.id) + QLatin1Char(':') + row.name);
    return list;
}

PdbWriter sampleExport()
{
    PdbWriter pdb;
    pdb.counter = 42;
    pdb.emptyFirstPage[PDBReader::Tracks] = true;
    for (quint32 i = 1; i <= 20; ++i) {
        PdbWriter::Track track;
        track.id = i;
        track.sampleRate = i % 2 ? 44100 : 48000;
        track.artistId = 2;
        track.genreId = i % 3 + 1;
        track.duration = 200 + static_cast<int>(i);
        track.rating = 255;
        track.title = PdbWriter::string(QStringLiteral("Title %1 \u00e9").arg(i));
        track.filePath = PdbWriter::string(QStringLiteral("/Contents/Artist/%1.wav").arg(i));
        track.analyzePath = PdbWriter::longUtf8(
            QStringLiteral("/PIONEER/USBANLZ/P0%1/ANLZ0000.DAT").arg(i).toUtf8());
        pdb.addRow(PDBReader::Tracks, PdbWriter::trackRow(track));
    }
    pdb.addRow(PDBReader::Genres, PdbWriter::nameRow(1, 1, PdbWriter::shortString("House")));
    pdb.addRow(PDBReader::Genres,
               PdbWriter::nameRow(1, 2, PdbWriter::longUtf16(QStringLiteral("Tech \u00e9\u4e2d"))));
    pdb.addRow(PDBReader::Genres, PdbWriter::nameRow(1, 3, PdbWriter::longUtf8("Dub\0tail")));
    pdb.addRow(PDBReader::Genres, PdbWriter::nameRow(1, 4, QByteArray("\x90\x03\0\0", 4)));
    pdb.addRow(PDBReader::Genres, PdbWriter::nameRow(1, 5, QByteArray("\x03", 1)));
    pdb.addRow(PDBReader::Genres, PdbWriter::nameRow(1, 6, QByteArray("\x05x", 2)));
    pdb.addRow(PDBReader::Genres,
               PdbWriter::nameRow(1, 7, QByteArray("\x02\0", 2) + PdbWriter::longUtf8("Later")));
    pdb.addRow(PDBReader::Genres, PdbWriter::nameRow(1, 8, QByteArray("\x02\0\x11", 3)));
    for (quint32 i = 1; i <= 25; ++i)
        pdb.addRow(PDBReader::Artists,
                   PdbWriter::nameRow(2, i, PdbWriter::string(QStringLiteral("Artist %1").arg(i))));
    pdb.addRow(PDBReader::Albums,
               PdbWriter::nameRow(3, 9, PdbWriter::string(QStringLiteral("Album"))));
    pdb.addRow(PDBReader::Labels,
               PdbWriter::nameRow(4, 3, PdbWriter::string(QStringLiteral("Label"))));
    pdb.addRow(PDBReader::Artwork,
               PdbWriter::nameRow(
                   13, 1, PdbWriter::string(QStringLiteral("/PIONEER/Artwork/00001/a1.jpg"))));
    pdb.addRow(PDBReader::PlaylistTree,
               PdbWriter::playlistRow(0, 0, 1, true, PdbWriter::string(QStringLiteral("Folder"))));
    pdb.addRow(PDBReader::PlaylistTree,
               PdbWriter::playlistRow(1, 0, 2, false, PdbWriter::string(QStringLiteral("Set"))));
    pdb.addRow(PDBReader::PlaylistEntries, PdbWriter::entryRow(1, 5, 2));
    pdb.addRow(PDBReader::PlaylistEntries, PdbWriter::entryRow(2, 3, 2));
    return pdb;
}

TEST(PDBTables, RowsOfEveryTable)
{
    qbtest::TempDir drive;
    ASSERT_TRUE(sampleExport().write(drive.path()));
    PDBReader reader(drive.path());
    ASSERT_TRUE(reader.isValid());
    EXPECT_EQ(reader.readCounter(), 42);
    EXPECT_EQ(reader.rowCount(PDBReader::Tracks), 20)
        << "a page without rows is passed, its chain followed";
    EXPECT_EQ(reader.artistCount(), 25);

    std::vector<PDBGenre> genres;
    reader.readGenres(genres);
    EXPECT_EQ(
        names(genres),
        (QStringList{QStringLiteral("1:House"), QStringLiteral("2:Tech \u00e9\u4e2d"),
                     QStringLiteral("3:Dub"), QStringLiteral("4:"), QStringLiteral("5:"),
                     QStringLiteral("6:x"), QStringLiteral("7:Later"), QStringLiteral("8:")}));
    std::vector<PDBArtist> artists;
    reader.readArtists(artists, 20, 10);
    EXPECT_EQ(names(artists),
              (QStringList{QStringLiteral("21:Artist 21"), QStringLiteral("22:Artist 22"),
                           QStringLiteral("23:Artist 23"), QStringLiteral("24:Artist 24"),
                           QStringLiteral("25:Artist 25")}));
    std::vector<PDBAlbum> albums;
    reader.readAlbums(albums);
    EXPECT_EQ(names(albums), QStringList{QStringLiteral("9:Album")});
    std::vector<PDBArtwork> artwork;
    reader.readArtwork(artwork);
    ASSERT_EQ(artwork.size(), 1u);
    EXPECT_EQ(artwork[0].path, QStringLiteral("/PIONEER/Artwork/00001/a1.jpg"));

    EXPECT_EQ(reader.findRowById(PDBReader::Artists, 17).name, QStringLiteral("Artist 17"));
    const PDBNamedRow none = reader.findRowById(PDBReader::Labels, 0);
    EXPECT_EQ(none.id, 0);
    EXPECT_TRUE(none.name.isEmpty());

    const PDBTrack track = reader.readTrackAt(6);
    EXPECT_EQ(track.id, 7);
    EXPECT_EQ(track.sampleRate, 44100u);
    EXPECT_EQ(track.genreId, 2u);
    EXPECT_EQ(track.duration, 207);
    EXPECT_EQ(track.rating, 255);
    EXPECT_EQ(track.tempo, 12800u);
    EXPECT_EQ(track.year, 2020);
    EXPECT_EQ(track.title, QStringLiteral("Title 7 \u00e9"));
    EXPECT_EQ(track.filePath, QStringLiteral("/Contents/Artist/7.wav"));
    EXPECT_EQ(track.analyzePath, QStringLiteral("/PIONEER/USBANLZ/P07/ANLZ0000.DAT"));
    EXPECT_EQ(reader.readTrackAt(20).id, 0);

    std::vector<PDBPlaylist> playlists;
    reader.readPlaylists(playlists);
    ASSERT_EQ(playlists.size(), 2u);
    EXPECT_TRUE(playlists[0].isFolder);
    EXPECT_EQ(playlists[1].parentId, 1u);
    EXPECT_EQ(playlists[1].name, QStringLiteral("Set"));
    std::vector<PDBPlaylistEntry> entries;
    reader.readPlaylistEntries(entries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].trackId, 3u);

    int start = 5;
    int count = INT_MAX;
    EXPECT_EQ(reader.clampRange(start, count, PDBReader::Genres), 8);
    EXPECT_EQ(count, 8);
    start = 30;
    count = 4;
    reader.clampRange(start, count, PDBReader::Genres);
    EXPECT_EQ(start, 8);
    EXPECT_EQ(count, 8);

    PDBReader missing(drive.filePath(QStringLiteral("nothing")));
    EXPECT_EQ(missing.readCounter(), -1);
    EXPECT_EQ(missing.rowCount(PDBReader::Tracks), 0);
}

// Cut files, looping page chains, and rows or strings that point past the end of the file: never
// a read outside the file (checked under the sanitizers), never more rows than the intact file.
TEST(PDBTables, DamagedExportsYieldFewerRowsOnly)
{
    qbtest::TempDir drive;
    const QByteArray intact = sampleExport().toBytes();
    const QString path = drive.path() + QLatin1String(PDBReader::kExportPath);
    const auto readAll = [&](const QByteArray& bytes) {
        EXPECT_TRUE(qbfixtures::FixtureFile::write(path, bytes));
        PDBReader reader(drive.path());
        int rows = 0;
        for (int t : {0, 1, 2, 3, 4, 7, 8, 13})
            rows += reader.rowCount(t);
        for (int i = 0; i < reader.rowCount(PDBReader::Tracks); ++i)
            reader.readTrackAt(i);
        std::vector<PDBGenre> genres;
        reader.readGenres(genres);
        std::vector<PDBPlaylist> playlists;
        reader.readPlaylists(playlists);
        reader.findRowById(PDBReader::Artists, 99);
        return rows;
    };
    const int all = readAll(intact);
    ASSERT_EQ(all, 20 + 8 + 25 + 1 + 1 + 1 + 2 + 2);
    for (int cut = 0; cut < intact.size(); cut += 1531) {
        EXPECT_LE(readAll(intact.left(cut)), all) << cut;
    }

    const auto patched = [&](int offset, const QByteArray& value) {
        QByteArray bytes = intact;
        bytes.replace(offset, value.size(), value);
        return bytes;
    };
    // The tracks' chain: page 1 (no rows) -> 40 -> 41. A chain back to its start stops there.
    EXPECT_EQ(readAll(patched(41 * 4096 + 0x0c, QByteArray("\x01\0\0\0", 4))), all);
    // A page index far beyond the file puts the page's rows out of reach.
    EXPECT_LE(readAll(patched(40 * 4096 + 0x04, QByteArray("\xff\xff\0\0", 4))), all);
    // A row offset of 0xffff and a string length of 0xffff point past the page and the file.
    EXPECT_LE(readAll(patched(3 * 4096 + 4096 - 6, QByteArray("\xff\xff", 2))), all);
    EXPECT_LE(readAll(patched(3 * 4096 + 0x28 + 4 + 1, QByteArray("\xff\xff", 2))), all);
    // Used and free sizes that leave no row index: the page has no rows.
    EXPECT_EQ(readAll(patched(5 * 4096 + 0x1c, QByteArray("\xff\xff\xff\xff", 4))), all - 16);
}

} // namespace
