// The views that present the list tables in the shapes of older schema versions, for readers
// that still use those names: the per-type track-list views over ListTrackList joined with List.
// Stateless; runs on the thread that creates or migrates a database, on that one connection.
// The list title views themselves are made with the schema; their INSTEAD OF triggers are here.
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
// The INSTEAD OF triggers that make the track-list views writable for older readers, each
// acting on the ListTrackList rows of its view's list type only: delete, update (not for
// CrateTrackList) and insert triggers of PlaylistTrackList, HistorylistTrackList and
// PreparelistTrackList, with crates also of CrateTrackList. An entry inserted through the first
// three is written only when its list exists with the view's type and is no folder (history
// entries get number 0); one inserted into CrateTrackList is a plain entry of the database's own
// track (origin id the track, the database's uuid, number 0). Existing triggers are kept, and a
// name that is no view gets none. 0, or the first failing status.
int createLegacyListViewTriggers(DatabaseConnectionInterface& connection, bool withCrates);
// The INSTEAD OF triggers that make a list title view (Playlist, Historylist and Preparelist
// with the columns id and title, Crate with id, title and path) writable for older readers:
// trigger_delete_<view> and trigger_update_<view> act on the List rows of the view's kind only;
// trigger_insert_<view> adds the List row (track count 0, ordering its id) and, for every view
// but Crate, a top-level path (the title, its ";" replaced as list names are) and the row that
// names the list its own parent. Existing triggers are kept. 0, or the first failing status.
int createListTitleViewTriggers(DatabaseConnectionInterface& connection, const std::string& view,
                                int listType);

} // namespace librarian
