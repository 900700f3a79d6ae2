// The placement of an export's playlist rows read back from an export database the fixture writer
// made: folders after their children in sort order, names with ";", and rows whose parent is
// missing or lies in a cycle, which are left out while the passes end.
#include "importers/rekordbox/PDBPlaylistTree.h"
#include "importers/rekordbox/PDBReader.h"

#include "importers/tests/fixtures/PdbWriter.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

namespace {

using qbfixtures::PdbWriter;

TEST(PDBPlaylistTree, PlacementOrderPathsAndLeftOutRows)
{
    struct Row
    {
        quint32 parent, sort, id;
        bool folder;
        const char* name;
    };
    const Row rows[] = {
        {1, 1, 2, false, "Deep; Late"}, // its folder comes later in sort order
        {2, 0, 3, false, "Under a playlist"},
        {0, 5, 1, true, "House"},
        {0, 3, 4, false, "Top"},
        {9, 2, 5, false, "Missing parent"},
        {7, 4, 6, false, "Cycle A"},
        {6, 6, 7, true, "Cycle B"},
    };
    PdbWriter pdb;
    for (const Row& r : rows)
        pdb.addRow(PDBReader::PlaylistTree,
                   PdbWriter::playlistRow(r.parent, r.sort, r.id, r.folder,
                                          PdbWriter::string(QLatin1String(r.name))));
    qbtest::TempDir drive;
    ASSERT_TRUE(pdb.write(drive.path()));
    PDBReader reader(drive.path());
    std::vector<PDBPlaylist> playlists;
    reader.readPlaylists(playlists);
    ASSERT_EQ(playlists.size(), std::size(rows));

    qbtest::LogCapture log;
    QStringList leftOut;
    const std::vector<PDBPlacedPlaylist> placed = PDBPlaylistTree::place(playlists, &leftOut);
    std::vector<std::pair<quint32, QStringList>> got;
    for (const PDBPlacedPlaylist& p : placed)
        got.emplace_back(p.id, p.path);
    EXPECT_EQ(got, (std::vector<std::pair<quint32, QStringList>>{
                       {4, {QStringLiteral("Top")}},
                       {1, {QStringLiteral("House")}},
                       {2, {QStringLiteral("House"), QStringLiteral("Deep; Late")}},
                       {3,
                        {QStringLiteral("House"), QStringLiteral("Deep; Late"),
                         QStringLiteral("Under a playlist")}},
                   }));
    EXPECT_TRUE(placed[1].isFolder);
    EXPECT_EQ(leftOut,
              (QStringList{QStringLiteral("Missing parent (id 5)"),
                           QStringLiteral("Cycle A (id 6)"), QStringLiteral("Cycle B (id 7)")}));
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("Playlist left out")), 3);
    EXPECT_TRUE(PDBPlaylistTree::place({}).empty());
}

} // namespace
