// librarian::DatabaseMigration1_8_1_to_1_9_0: the schema migration step from 1.8.1 to 1.9.0,
// which brings the crates into the list tables. Stateless; runs on the migrating thread inside
// the step's transaction, on that thread's meta connection.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

// First pass: gives every list a path and a folder flag, makes ListParentList (one self row per
// top-level list) and ListHierarchy, turns the crates (Crate, CrateTrackList, CrateParentList,
// CrateHierarchy) into lists of kind 4 with their entries, parents and hierarchy, drops the crate
// tables and renews the list views. Nothing is dropped silently: a title the path rules refuse
// is escaped (";" becomes U+037E, an empty one gets kUnnamedList), a crate without one valid
// parent chain goes to the top level, entries of crates that do not exist are counted; each such
// case is logged.
class DatabaseMigration1_8_1_to_1_9_0 : public DatabaseMigrationBase
{
public:
    DatabaseMigration1_8_1_to_1_9_0() : DatabaseMigrationBase({1, 8, 1}, {1, 9, 0}) {}

    // The title a list without one gets.
    static constexpr char kUnnamedList[] = "Unnamed";

    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;

    // A title as a list name: ";" replaced by U+037E, an empty title by kUnnamedList.
    static std::string listName(const std::string& title);
    // The same rule as SQL over the text column `column`.
    static std::string listNameSql(const std::string& column);

    // Copies the crates' entries into ListTrackList as entries of lists of kind 4 (the crate's
    // id, the track's origin, numbered from 1 per crate in their stored order); entries of crates
    // that do not exist are left out and counted in the log. 0, or the failing status.
    int copyCrateTracks(DatabaseConnectionInterface& connection);

private:
    int convertCratesToLists(Database& database, DatabaseConnectionInterface& connection);
};

} // namespace librarian
