#include "librarian/PlaylistTrackList_1_7_1.h"

namespace librarian {

const std::string PlaylistTrackList_1_7_1::kTableName = "PlaylistTrackList";
const std::string PlaylistTrackList_1_7_1::kPlaylistId = "playlistId";
const std::string PlaylistTrackList_1_7_1::kTrackId = "trackId";
const std::string PlaylistTrackList_1_7_1::kTrackIdInOriginDatabase = "trackIdInOriginDatabase";
const std::string PlaylistTrackList_1_7_1::kDatabaseUuid = "databaseUuid";
const std::string PlaylistTrackList_1_7_1::kTrackNumber = "trackNumber";

PlaylistTrackList_1_7_1::PlaylistTrackList_1_7_1()
    : PlaylistTrackList_1_7_1(kTableName, Playlist_1_7_1::kTableName)
{}

PlaylistTrackList_1_7_1::PlaylistTrackList_1_7_1(const std::string& tableName,
                                                 const std::string& listTable)
    : playlistId(tableName, kPlaylistId, listTable, Playlist_1_7_1::kId, ForeignKeyCascade,
                 ForeignKeyNoAction),
      trackId(tableName, kTrackId, ForeignKeyCascade, ForeignKeyNoAction),
      trackIdInOriginDatabase(tableName, kTrackIdInOriginDatabase),
      databaseUuid(tableName, kDatabaseUuid), trackNumber(tableName, kTrackNumber),
      m_tableName(&tableName)
{
    clearModifiedFlags();
}

PlaylistTrackList_1_7_1::~PlaylistTrackList_1_7_1() = default;

const PlaylistTrackList_1_7_1::ColumnTable& PlaylistTrackList_1_7_1::columnTable()
{
    static const ColumnTable table = {
        [](PlaylistTrackList_1_7_1& r) -> ValueBase& { return r.playlistId; },
        [](PlaylistTrackList_1_7_1& r) -> ValueBase& { return r.trackId; },
        [](PlaylistTrackList_1_7_1& r) -> ValueBase& { return r.trackIdInOriginDatabase; },
        [](PlaylistTrackList_1_7_1& r) -> ValueBase& { return r.databaseUuid; },
        [](PlaylistTrackList_1_7_1& r) -> ValueBase& { return r.trackNumber; },
    };
    return table;
}

} // namespace librarian
