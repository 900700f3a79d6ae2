#include "importers/rekordbox/PDBPlaylistTree.h"

#include "tables/LoggingCategories.h"

#include <QHash>

#include <algorithm>

std::vector<PDBPlacedPlaylist> PDBPlaylistTree::place(std::vector<PDBPlaylist> rows,
                                                      QStringList* leftOut)
{
    std::stable_sort(rows.begin(), rows.end(), [](const PDBPlaylist& a, const PDBPlaylist& b) {
        return a.sortOrder < b.sortOrder;
    });
    std::vector<PDBPlacedPlaylist> placed;
    QHash<quint32, QStringList> paths; // placed rows' paths by id (the first row of an id)
    std::vector<PDBPlaylist> waiting = std::move(rows);
    while (!waiting.empty()) {
        std::vector<PDBPlaylist> pass;
        pass.swap(waiting);
        for (PDBPlaylist& row : pass) {
            QStringList path;
            if (row.parentId != 0) {
                const auto parent = paths.constFind(row.parentId);
                if (parent == paths.constEnd()) {
                    waiting.push_back(std::move(row));
                    continue;
                }
                path = *parent;
            }
            path.append(row.name);
            if (!paths.contains(row.id))
                paths.insert(row.id, path);
            placed.push_back(PDBPlacedPlaylist{row.id, row.isFolder, path});
        }
        // A pass that placed nothing leaves rows whose parent never comes.
        if (waiting.size() == pass.size()) {
            for (const PDBPlaylist& row : waiting) {
                const QString text = QStringLiteral("%1 (id %2)").arg(row.name).arg(row.id);
                qCWarning(lcBrellixDatabaseRekordbox).noquote()
                    << "Playlist left out, its parent folder is missing or in a cycle:" << text;
                if (leftOut)
                    leftOut->append(text);
            }
            break;
        }
    }
    return placed;
}
