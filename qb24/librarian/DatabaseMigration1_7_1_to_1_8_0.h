// librarian::DatabaseMigration1_7_1_to_1_8_0: the schema migration step from 1.7.1 to 1.8.0,
// which moves playlists, prepare lists and history lists into the list tables. Stateless; runs
// on the migrating thread inside the step's transaction, on that thread's meta connection.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

// First pass: creates List (id, type, title, as lists were until crates joined them) and
// ListTrackList, copies Playlist, Preparelist and Historylist with their entries into them
// (kinds 1, 3, 2; titles by the list path rules; history entries numbered from 1 in the order
// they were played), drops the six old tables and puts the list views in their place.
class DatabaseMigration1_7_1_to_1_8_0 : public DatabaseMigrationBase
{
public:
    DatabaseMigration1_7_1_to_1_8_0() : DatabaseMigrationBase({1, 7, 1}, {1, 8, 0}) {}

    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;

    // The six copies of the first pass, each on the meta-data connection: the lists of one kind
    // into List (their ids kept, their titles by the list name rules), then their entries into
    // ListTrackList (entries of tracks that no longer exist left out and counted in the log).
    // A missing old table copies nothing. 0, or the failing status.
    int copyPlaylists(DatabaseConnectionInterface& connection);
    int copyPlaylistTracks(DatabaseConnectionInterface& connection);
    int copyPreparelists(DatabaseConnectionInterface& connection);
    int copyPreparelistTracks(DatabaseConnectionInterface& connection);
    int copyHistorylists(DatabaseConnectionInterface& connection);
    int copyHistorylistTracks(DatabaseConnectionInterface& connection);

private:
    // The copies of the kind at `index` of (playlists, prepare lists, history lists).
    int copyLists(DatabaseConnectionInterface& connection, int index);
    int copyListTracks(DatabaseConnectionInterface& connection, int index);
};

} // namespace librarian
