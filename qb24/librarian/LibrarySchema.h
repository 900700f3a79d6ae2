// The schema of the current library database files (version 1.15.0): creating the tables,
// triggers and views of a new meta-data or performance-data file from the row classes, the
// check of the Information row that every opened database must pass, and the list views kept
// for readers of older schema versions. Runs on the thread that opens the connection, on that
// one connection.
#pragma once

#include <string>

namespace librarian {

class DatabaseConnectionInterface;

// The schema version this program reads and writes.
constexpr int kSupportedSchemaMajor = 1;
constexpr int kSupportedSchemaMinor = 15;
constexpr int kSupportedSchemaPatch = 0;
// The stored schema is newer than the supported one.
constexpr int kSchemaTooNew = 11;

// Makes sure the Information row exists (created with a new random uuid and the supported
// version when missing), carries a uuid (an empty one is replaced and written) and names a
// schema this program can read (11 otherwise, nothing written). 0, or the failing status. Run
// by every connection that opens a library file (a file of a newer schema is not used).
int ensureInformationRow(DatabaseConnectionInterface& connection);
// The library's own indexes, beside those of the schema: they serve the track queries only, are
// created on a writable main database when it opens (never needed for correctness) and carry
// this prefix, by which a comparison of schemas leaves them out.
inline constexpr char kOwnIndexPrefix[] = "qb_index_";
// The MetaData text categories the own sort index covers (the artist): a sort by one of them
// reads its order from the index. Each category costs the batch insert a little (one more index
// entry per track), so only the sort the browser opens with is covered.
inline constexpr int kIndexedSortTextCategories[] = {2};
// The names of the own indexes (for those who drop them: older players' files, benchmarks).
inline constexpr const char* kOwnIndexNames[] = {"qb_index_MetaData_sort", "qb_index_Track_bpm"};
// Creates the own indexes unless they exist: 0, or the failure.
int createOwnIndexes(DatabaseConnectionInterface& connection);
// Whether an index name is one of the own indexes.
bool isOwnIndex(const std::string& name);

// Creates the table InternalDatabase (the other databases a library knows: uuid and name) unless
// it exists.
int createInternalDatabaseTable(DatabaseConnectionInterface& connection);
// Creates table ListTrackList from its row class.
int createListTrackListTable(DatabaseConnectionInterface& connection);
// Creates the views "Playlist", "Historylist", "Preparelist" and "Crate" over List (one per
// list type), then the track-list views of the four list types (createLegacyTrackListViews with
// crates); stops at the first failure.
// Without crates (libraries before crates were lists): only the views of the other three types.
int createListViews(DatabaseConnectionInterface& connection, bool withCrates = true);
// The schema of a new file, as the librarian's SchemaCreator: for the meta-data file (schema
// type 0) the tables Track, Information (with its row), MetaData, MetaDataInteger, AlbumArt,
// CopiedTrack, InternalDatabase and List with its two insert triggers, the list views, and the
// tables ListTrackList, ListHierarchy and ListParentList; for the performance-data file (1) the
// Information table and row and the table PerformanceData. Only what is missing is created; the
// first failure is returned.
int createLibrarySchema(DatabaseConnectionInterface& connection, int schemaType);

} // namespace librarian
