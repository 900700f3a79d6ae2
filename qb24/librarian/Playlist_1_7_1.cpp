#include "librarian/Playlist_1_7_1.h"

namespace librarian {

const std::string Playlist_1_7_1::kTableName = "Playlist";
const std::string Playlist_1_7_1::kId = "id";
const std::string Playlist_1_7_1::kTitle = "title";

Playlist_1_7_1::Playlist_1_7_1() : Playlist_1_7_1(kTableName) {}

Playlist_1_7_1::Playlist_1_7_1(const std::string& tableName)
    : id(tableName, kId, true, true, false), title(tableName, kTitle, false, false),
      m_tableName(&tableName)
{
    clearModifiedFlags();
}

Playlist_1_7_1::~Playlist_1_7_1() = default;

const Playlist_1_7_1::ColumnTable& Playlist_1_7_1::columnTable()
{
    static const ColumnTable table = {
        [](Playlist_1_7_1& r) -> ValueBase& { return r.id; },
        [](Playlist_1_7_1& r) -> ValueBase& { return r.title; },
    };
    return table;
}

} // namespace librarian
