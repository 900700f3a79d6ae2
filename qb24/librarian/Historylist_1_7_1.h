// librarian::Historylist_1_7_1: the table Historylist of schema 1.7.1 (the history lists), the
// columns of Playlist_1_7_1 under another table name. A plain row object used by one thread at a
// time.
#pragma once

#include "librarian/Playlist_1_7_1.h"

namespace librarian {

class Historylist_1_7_1 : public Playlist_1_7_1
{
public:
    static const std::string kTableName;

    Historylist_1_7_1() : Playlist_1_7_1(kTableName) {}
};

} // namespace librarian
