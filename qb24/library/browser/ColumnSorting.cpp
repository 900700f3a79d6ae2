#include "library/browser/ColumnSorting.h"

#include "library/browser/LibrarianCollectionModel.h"

#include <QVariantList>

#include <algorithm>
#include <map>

namespace {

using M = LibrarianCollectionModel;

// Role -> library column (ETrackColumn).
const std::map<int, int>& roleColumns()
{
    static const std::map<int, int> table = {
        {M::Song, 0},
        {M::Artist, 1},
        {M::Album, 2},
        {M::Length, 3},
        {M::Key, 4},
        {M::Rating, 5},
        {M::Comment, 6},
        {M::Bpm, 8},
        {M::BpmAnalyzed, 9},
        {M::TrackNumber, 11},
        {M::Genre, 12},
        {M::Year, 13},
        {M::Label, 14},
        {M::Composer, 15},
        {M::Remixer, 16},
        {M::Filename, 17},
        {M::Directory, 19},
        {M::TrackType, 21},
        {M::TimeLastPlayed, 18},
        {M::DateCreated, 22},
        {M::DateImported, 23},
        {M::PlayOrder, 24},
        {M::Played, 26},
        {M::Packed, 27},
        {M::HasMetaDataOfPackedTrackChanged, 28},
        {M::HasPerformanceDataOfPackedTrackChanged, 29},
        {M::Drive, 30},
        {M::IsVtr6100Compatible, 31},
        {M::FileBytes, 32},
    };
    return table;
}

bool knownOrder(int order)
{
    return order == 0 || order == 1;
}

} // namespace

int ColumnSorting::columnOfRole(int role)
{
    const auto found = roleColumns().find(role);
    return found == roleColumns().end() ? -1 : found->second;
}

int ColumnSorting::roleOfColumn(int column)
{
    for (const auto& entry : roleColumns()) {
        if (entry.second == column)
            return entry.first;
    }
    return -1;
}

int ColumnSorting::roleNamed(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    const QHash<int, QByteArray>& names = LibrarianCollectionModel::roleNameTable();
    for (auto it = names.begin(); it != names.end(); ++it) {
        if (it.value() == utf8)
            return it.key();
    }
    return 0;
}

QByteArray ColumnSorting::nameOfRole(int role)
{
    return LibrarianCollectionModel::roleNameTable().value(role);
}

librarian::TrackOrdering ColumnSorting::toTrackCollectionSorting(const RoleSorting& roleSorting)
{
    librarian::TrackOrdering sorting;
    for (const auto& pair : roleSorting) {
        const int column = columnOfRole(pair.first);
        if (column < 0 || !knownOrder(int(pair.second)))
            continue;
        sorting.emplace_back(librarian::ETrackColumn(column), librarian::EOrder(int(pair.second)));
    }
    return sorting;
}

ColumnSorting::RoleSorting ColumnSorting::toRoleSorting(const librarian::TrackOrdering& sorting,
                                                        bool isPlaylist)
{
    RoleSorting roles;
    for (const auto& pair : sorting) {
        if (pair.first == librarian::TrackColumnPlayOrder && !isPlaylist)
            continue;
        const int role = roleOfColumn(int(pair.first));
        if (role < 0 || !knownOrder(int(pair.second)))
            continue;
        roles.emplace_back(role, Qt::SortOrder(int(pair.second)));
    }
    return roles;
}

QVariant ColumnSorting::sortingToVariant(const RoleSorting& roleSorting)
{
    if (roleSorting.empty())
        return QVariant();
    QVariantList list;
    for (const auto& pair : roleSorting)
        list.append(QVariant(QVariantList{pair.first, int(pair.second)}));
    return list;
}

librarian::TrackOrdering ColumnSorting::sortedBy(const librarian::TrackOrdering& current,
                                                 const QString& roleName, Qt::SortOrder order,
                                                 bool append)
{
    const int column = std::max(0, columnOfRole(roleNamed(roleName)));
    const auto libraryOrder = librarian::EOrder(knownOrder(int(order)) ? int(order) : 0);
    if (!append)
        return {{librarian::ETrackColumn(column), libraryOrder}};
    librarian::TrackOrdering next = current;
    const auto same = std::find_if(next.begin(), next.end(),
                                   [column](const auto& pair) { return pair.first == column; });
    if (same != next.end())
        same->second = libraryOrder;
    else
        next.emplace_back(librarian::ETrackColumn(column), libraryOrder);
    return next;
}
