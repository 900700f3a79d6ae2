// librarian::Information: the row class of table Information, whose single row (id 1)
// describes a library database: its uuid, the schema version, the current played indicator and
// the read counter of the last Rekordbox library import. Held by std::shared_ptr or owned by
// its maker; used by one thread at a time.
#pragma once

#include "librarian/MappingClass.h"
#include "librarian/Value.h"
#include "librarian/ValuePrimaryKey.h"

#include <string>

namespace librarian {

class Information : public MappingClass<Information>
{
public:
    static const std::string kTableName;
    static const std::string kId;
    static const std::string kUuid;
    static const std::string kSchemaVersionMajor;
    static const std::string kSchemaVersionMinor;
    static const std::string kSchemaVersionPatch;
    static const std::string kCurrentPlayedIndiciator;
    static const std::string kLastRekordBoxLibraryImportReadCounter;
    // Statement cache id of the update by key.
    static constexpr int kUpdateId = 10;

    // id NULL and marked for generation, empty uuid, all numbers 0; nothing changed.
    Information();
    Information(const Information& other) = default;
    Information& operator=(const Information& other) = default;
    ~Information() override;

    static const ColumnTable& columnTable();

    // The row insert; a violated constraint (a row with this id exists) updates that row
    // instead.
    int insert(DatabaseConnectionInterface& connection) override;
    // Writes every column to the row with this id (no such row: 0, nothing written); the
    // changed marks are cleared on success.
    int update(DatabaseConnectionInterface& connection);
    // Reads the row with the given id into this object: 0, 9 when there is none.
    int load(DatabaseConnectionInterface& connection, long long rowId = 1);
    // Writes the schema version into row 1 (no such row: 0, nothing written).
    static int updateSchemaVersion(int major, int minor, int patch,
                                   DatabaseConnectionInterface& connection);
    // Statement cache id of the schema version update.
    static constexpr int kSchemaVersionUpdateId = 55;

    ValuePrimaryKey<long long> id;
    Value<std::string> uuid;
    Value<int> schemaVersionMajor;
    Value<int> schemaVersionMinor;
    Value<int> schemaVersionPatch;
    Value<long long> currentPlayedIndiciator;
    Value<int> lastRekordBoxLibraryImportReadCounter;
};

} // namespace librarian
