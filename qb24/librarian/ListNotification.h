// The notifications about lists that the library posts through the librarian's zul::Notifier.
// Plain records, delivered synchronously on the posting thread.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace librarian {

class List;

namespace ListNotification {

// A list was created; `list` is the new row.
struct Added
{
    std::shared_ptr<List> list;
};

// A list named by its place: the database that stores it (its uuid; empty when the list is
// meant in every database, as crates are), its type and its names from the top list down.
struct ListPath
{
    std::string databaseUuid;
    int listType = 0;
    std::vector<std::string> names;
};

// The list at `list` and everything below it were removed.
struct Removed
{
    ListPath list;
};

// The number of tracks of a list changed. The list is named by its universal id or, for lists
// kept by path (crates), by its path.
struct TrackCountChanged
{
    bool byUniversalId = true;
    bool flag = false;
    std::variant<long long, ListPath> list;
};

// Tracks were added to the list with this universal id at `position` (-1: at the end).
struct TracksAdded
{
    long long listUniversalId = -1;
    std::vector<long long> universalTrackIds;
    int position = -1;
};

// The entries of the list with this universal id were put into another order.
struct TracksRearranged
{
    long long listUniversalId = -1;
    bool flag = false;
};

// The row of `list` was written back (its title may have changed).
struct TitleChanged
{
    std::shared_ptr<List> list;
};

// The list with this universal id took a new place among its siblings.
struct OrderChanged
{
    long long listUniversalId = -1;
};

} // namespace ListNotification
} // namespace librarian
