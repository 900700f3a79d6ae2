// librarian::PlaylistTrackList_1_7_1: the table PlaylistTrackList of schema 1.7.1, one row per
// entry of a playlist (list, track, the track's origin and its number in the list), read by the
// step to 1.8.0. PreparelistTrackList_1_7_1 is the same row in the prepare list's table. A plain
// row object used by one thread at a time.
#pragma once

#include "librarian/MappingClass.h"
#include "librarian/Playlist_1_7_1.h"
#include "librarian/Track.h"
#include "librarian/Value.h"
#include "librarian/ValueForeignKey.h"

#include <string>

namespace librarian {

class PlaylistTrackList_1_7_1 : public MappingClass<PlaylistTrackList_1_7_1>
{
public:
    static const std::string kTableName;
    static const std::string kPlaylistId;
    static const std::string kTrackId;
    static const std::string kTrackIdInOriginDatabase;
    static const std::string kDatabaseUuid;
    static const std::string kTrackNumber;

    // Zeros and empty texts; nothing changed.
    PlaylistTrackList_1_7_1();
    ~PlaylistTrackList_1_7_1() override;

    static const ColumnTable& columnTable();
    const std::string& getTableName() const override { return *m_tableName; }

    ValueForeignKey<long long, Playlist_1_7_1> playlistId;
    ValueForeignKey<long long, Track> trackId;
    Value<long long> trackIdInOriginDatabase;
    Value<std::string> databaseUuid;
    Value<int> trackNumber;

protected:
    // The same columns in the table `tableName`, whose list column refers to `listTable` (both
    // static strings that outlive the row).
    PlaylistTrackList_1_7_1(const std::string& tableName, const std::string& listTable);

private:
    const std::string* m_tableName;
};

} // namespace librarian
