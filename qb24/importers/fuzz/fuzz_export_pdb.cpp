// Fuzz target: a Rekordbox export database, every table and track row read.
#include "importers/fuzz/FuzzInput.h"
#include "importers/rekordbox/PDBPlaylistTree.h"
#include "importers/rekordbox/PDBReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size, QStringLiteral("PIONEER/rekordbox/export.pdb"));
    PDBReader reader(FuzzInput::driveRoot());
    reader.readCounter();
    for (int i = 0; i < reader.rowCount(PDBReader::Tracks); ++i)
        reader.readTrackAt(i);
    std::vector<PDBNamedRow> names;
    reader.readGenres(names);
    reader.readArtists(names);
    reader.readAlbums(names);
    reader.readLabels(names);
    std::vector<PDBArtwork> artwork;
    reader.readArtwork(artwork);
    std::vector<PDBPlaylist> playlists;
    reader.readPlaylists(playlists);
    PDBPlaylistTree::place(playlists);
    std::vector<PDBPlaylistEntry> entries;
    reader.readPlaylistEntries(entries);
    reader.findRowById(PDBReader::Artists, 1);
    return 0;
}
