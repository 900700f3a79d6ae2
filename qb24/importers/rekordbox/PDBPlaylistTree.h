// PDBPlaylistTree: puts the playlist rows of a Rekordbox export database in the order in which
// their lists can be created, each with its list path (the names of its folders from the top, then
// its own name): rows by sort order, a row waiting until its parent folder is placed. Rows whose
// parent never appears (a missing parent, or a cycle of parents) are left out instead of being
// moved to the top. Plain function; any thread.
#pragma once

#include "importers/rekordbox/PDBRows.h"

#include <QStringList>

#include <vector>

struct PDBPlacedPlaylist
{
    quint32 id = 0;
    bool isFolder = false;
    QStringList path; // names as stored (the job escapes them for list paths)
};

class PDBPlaylistTree
{
public:
    // leftOut receives "<name> (id <id>)" for each row that could not be placed.
    static std::vector<PDBPlacedPlaylist> place(std::vector<PDBPlaylist> rows,
                                                QStringList* leftOut = nullptr);
};
