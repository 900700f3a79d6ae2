// librarian::DatabaseMigration1_10_3_to_1_11_0: the schema migration step from 1.10.3 to 1.11.0.
// Stateless; runs on the migrating thread inside the step's transaction over both databases, on
// that thread's meta and performance connections.
#pragma once

#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

// Second pass: rebuilds Track, MetaData, MetaDataInteger, CopiedTrack and ListTrackList with the
// current definitions, keeping their rows except those of tracks that no longer exist (counted
// and logged), renews their indexes and the list views, recounts the lists and deletes the
// performance data of tracks that no longer exist.
class DatabaseMigration1_10_3_to_1_11_0 : public DatabaseMigrationBase
{
public:
    DatabaseMigration1_10_3_to_1_11_0() : DatabaseMigrationBase({1, 10, 3}, {1, 11, 0}) {}

    int runFirstPass(Database& database, DatabaseInterruptor interruptor,
                     DatabaseMigrationManagerInterface& manager) override;
    int runSecondPass(Database& database, DatabaseInterruptor interruptor,
                      DatabaseMigrationManagerInterface& manager) override;

    // The name a rebuilt table has while its rows are copied.
    static std::string temporaryName(const std::string& table);
};

} // namespace librarian
