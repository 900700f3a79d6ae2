// The views that present the list tables in the shapes of older schema versions, for readers
// that still use those names: the per-type track-list views over ListTrackList joined with List.
// Stateless; runs on the thread that creates or migrates a database, on that one connection.
// The other compatibility views and their INSTEAD OF triggers come with the schema migrations.
#pragma once

namespace librarian {

class DatabaseConnectionInterface;

// The views PlaylistTrackList (list type 1), HistorylistTrackList (2, its date always 0) and
// PreparelistTrackList (3), each showing only the entries whose list exists with that type; with
// crates, and when those three succeeded, also CrateTrackList (4). Existing views are kept. The
// first failing statement ends the operation with its status; 0 otherwise.
int createLegacyTrackListViews(DatabaseConnectionInterface& connection, bool withCrates);
// The view CrateTrackList (crateId, trackId) over the crate entries.
int createCrateTrackListView(DatabaseConnectionInterface& connection);

} // namespace librarian
