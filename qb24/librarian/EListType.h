// librarian::EListType: the kinds of lists a library database keeps; stored in the "type" column
// of List and in every column that names a list's type. A list is identified inside one database
// by the pair (id, type). Plain constants; any thread.
#pragma once

namespace librarian {

enum EListType : int {
    Playlist = 1,
    HistoryList = 2,
    PrepareList = 3,
    Crate = 4,
};

} // namespace librarian
