// ColumnSorting: the translation between a track list's sort keys as the library has them
// (track column, order) and as the views have them (model role, Qt::SortOrder), and the settings
// form of a view's sorting. Pure functions over constant tables; any thread.
#pragma once

#include "librarian/TrackOrder.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

class ColumnSorting
{
public:
    using RoleSorting = std::vector<std::pair<int, Qt::SortOrder>>;

    // The library column of a role; -1 for a role without one.
    static int columnOfRole(int role);
    // The role of a library column; -1 for a column without one.
    static int roleOfColumn(int column);
    // The role named so in the collection model's role names; 0 when none is.
    static int roleNamed(const QString& name);
    static QByteArray nameOfRole(int role);

    // Role pairs to library pairs; pairs of a role without column or of an unknown order are left
    // out.
    static librarian::TrackOrdering toTrackCollectionSorting(const RoleSorting& roleSorting);
    // Library pairs to role pairs; unknown columns and orders are left out, and so is the play
    // order (column 24) unless the collection is a playlist.
    static RoleSorting toRoleSorting(const librarian::TrackOrdering& sorting, bool isPlaylist);
    // [[role, order], ...]; an invalid variant for no pairs.
    static QVariant sortingToVariant(const RoleSorting& roleSorting);

    // The sort keys after a click on a column: with append the column's key changes its order in
    // place or is added last; without, it becomes the only key. An unknown role sorts by title.
    static librarian::TrackOrdering sortedBy(const librarian::TrackOrdering& current,
                                             const QString& roleName, Qt::SortOrder order,
                                             bool append);
};
