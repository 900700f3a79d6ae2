// librarian::PreparelistTrackList_1_7_1: the table PreparelistTrackList of schema 1.7.1, the
// prepare list's entries: the columns of PlaylistTrackList_1_7_1 (the list column keeps the
// name playlistId) referring to Preparelist. A plain row object used by one thread at a time.
#pragma once

#include "librarian/PlaylistTrackList_1_7_1.h"
#include "librarian/Preparelist_1_7_1.h"

namespace librarian {

class PreparelistTrackList_1_7_1 : public PlaylistTrackList_1_7_1
{
public:
    static const std::string kTableName;

    PreparelistTrackList_1_7_1()
        : PlaylistTrackList_1_7_1(kTableName, Preparelist_1_7_1::kTableName)
    {}
};

} // namespace librarian
