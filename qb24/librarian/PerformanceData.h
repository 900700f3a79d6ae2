// librarian::PerformanceData: the row class of table PerformanceData in the performance-data file
// of a library database pair: one row per track that has analysis results, keyed by the local id
// of its Track row in the meta-data file of the same pair. Its blob columns hold the stored forms
// of the track facts, waveforms, beat grid, quick cues and loops, which the track data decodes;
// this layer never looks inside them. Rows are held by std::shared_ptr
// (LibrarianPerformanceDataPointer) and used by one thread at a time with a connection leased to
// that thread.
#pragma once

#include "librarian/MappingClass.h"
#include "librarian/Value.h"
#include "librarian/ValueNullable.h"
#include "librarian/ValuePrimaryKey.h"

#include <memory>
#include <string>
#include <vector>

namespace librarian {

class Database;
class Librarian;
class StatementInterface;

// The key of a performance-data row: always the id of its track, never generated at insert (a
// row whose key is NULL cannot be inserted, 93), declared as a plain "PRIMARY KEY".
class PerformanceDataKey : public ValuePrimaryKey<long long>
{
public:
    PerformanceDataKey(std::string tableName, std::string columnName);

    bool isGenerated() const override { return false; }
    std::string columnDefinition() const override { return "PRIMARY KEY"; }
    using ValuePrimaryKey<long long>::operator=;
};

class PerformanceData : public MappingClass<PerformanceData>
{
public:
    static const std::string kTableName;
    static const std::string kId;
    static const std::string kIsAnalyzed;
    static const std::string kIsRendered;
    static const std::string kTrackData;
    static const std::string kHighResolutionWaveFormData;
    static const std::string kOverviewWaveFormData;
    static const std::string kBeatData;
    static const std::string kQuickCues;
    static const std::string kLoops;
    static const std::string kHasSeratoValues;
    static const std::string kHasRekordboxValues;
    static const std::string kHasTraktorValues;
    // Statement cache purpose of the update by key.
    static constexpr int kUpdateByKeyId = 10;

    // id NULL, both flags and the three import flags false, every blob NULL; nothing changed.
    PerformanceData();
    PerformanceData(const PerformanceData& other) = default;
    PerformanceData& operator=(const PerformanceData& other) = default;
    ~PerformanceData() override;

    static std::shared_ptr<PerformanceData> create();
    static const ColumnTable& columnTable();

    // Writes the row: an insert when no row with its id exists, else updateIfModified. The
    // existence test's failure is returned; an id that is NULL fails with 93.
    int save(DatabaseConnectionInterface& connection);
    // Writes every column of the row with this id when at least one column is marked changed
    // (nothing at all runs otherwise, 0). On success the changed marks are cleared; on failure
    // they stay, so that a later save writes the same columns again.
    int updateIfModified(DatabaseConnectionInterface& connection);
    // The cached "UPDATE <table> SET <every column> = ? ... WHERE <keys> = ?" of this row's
    // table for the key columns; built, prepared and cached (purpose 10) on first use.
    int prepareUpdateByKey(DatabaseConnectionInterface& connection,
                           const std::vector<const ValueBase*>& keys,
                           std::shared_ptr<StatementInterface>& statement) const;
    // The values of every column in column order, then the value of each key column.
    std::vector<ValueVariant>
    collectBindValuesWithKeys(const std::vector<const ValueBase*>& keys) const;
    // Copies every column but id whose value differs from other's, marking each copied column
    // changed; id and the marks of equal columns stay.
    void assign(const PerformanceData& other);
    // Reads the row of the track with this local id into this object: 0, 9 when none is stored.
    int load(DatabaseConnectionInterface& connection, long long trackId);

    // Deletes the rows of keyColumn's table whose key is one of ids ("DELETE FROM <table> WHERE
    // <column> IN (...)", prepared afresh each time) and marks the file for compaction. An empty
    // list deletes nothing and succeeds.
    static int deleteWhereKeyIn(DatabaseConnectionInterface& connection, const ValueBase& keyColumn,
                                const std::vector<long long>& ids);

    PerformanceDataKey id;
    Value<bool> isAnalyzed;
    Value<bool> isRendered;
    ValueNullable<Blob> trackData;
    ValueNullable<Blob> highResolutionWaveFormData;
    ValueNullable<Blob> overviewWaveFormData;
    ValueNullable<Blob> beatData;
    ValueNullable<Blob> quickCues;
    ValueNullable<Blob> loops;
    Value<bool> hasSeratoValues;
    Value<bool> hasRekordboxValues;
    Value<bool> hasTraktorValues;
};

using LibrarianPerformanceDataPointer = std::shared_ptr<PerformanceData>;

// The lookups of a track's row by universal id, as free functions for the track-data code:
// Database::getPerformanceDataByUniversalId, Librarian::getPerformanceDataByUniversalId and
// Librarian::getOrCreatePerformanceDataByUniversalId.
LibrarianPerformanceDataPointer getPerformanceDataByUniversalId(Database& database,
                                                                long long universalTrackId);
LibrarianPerformanceDataPointer getPerformanceDataByUniversalId(Librarian& librarian,
                                                                long long universalTrackId);
LibrarianPerformanceDataPointer getOrCreatePerformanceDataByUniversalId(Librarian& librarian,
                                                                        long long universalTrackId);

} // namespace librarian
