// librarian::Preparelist_1_7_1: the table Preparelist of schema 1.7.1 (the prepare list), the
// columns of Playlist_1_7_1 under another table name. A plain row object used by one thread at a
// time.
#pragma once

#include "librarian/Playlist_1_7_1.h"

namespace librarian {

class Preparelist_1_7_1 : public Playlist_1_7_1
{
public:
    static const std::string kTableName;

    Preparelist_1_7_1() : Playlist_1_7_1(kTableName) {}
};

} // namespace librarian
