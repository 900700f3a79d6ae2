// librarian::DatabaseAlterationHelperInterface: schema changes of one library database
// connection for the migration steps (columns added, tables created, renamed, copied and
// dropped, views, indexes and triggers dropped). Every operation runs one or two statements on
// the helper's connection and answers a librarian status; no transaction of its own. Used on
// the migrating thread only; never outlives its connection.
#pragma once

#include "librarian/ColumnDescription.h"
#include "librarian/ValueVariant.h"

#include <string>
#include <vector>

namespace librarian {

class DatabaseAlterationHelperInterface
{
public:
    // Results of the helper beside the statement codes.
    static constexpr int kTableExists = 65;
    static constexpr int kUnsupportedColumn = 66;
    static constexpr int kReserved = 67;
    static constexpr int kEmptyName = 90;

    virtual ~DatabaseAlterationHelperInterface() = default;

    // 65 when a table of the name exists; otherwise the connection's CREATE TABLE.
    virtual int createTable(const std::string& table,
                            const std::vector<ColumnDescription>& columns) = 0;
    // Adds the column unless the table has it (then 0 and nothing runs). Typed forms: kind 1/2
    // INTEGER, 3 TEXT (not with a default), 6 NUMERIC; other kinds throw std::logic_error
    // "Type support not implemented". Index forms: no type; an index index_<table>_<column> when
    // asked and the column was added. 90 for an empty table or column name.
    virtual int addColumn(const std::string& table, const std::string& column, int kind) = 0;
    virtual int addColumn(const std::string& table, const std::string& column,
                          const ValueVariant& defaultValue, int kind) = 0;
    virtual int addColumn(const std::string& table, const std::string& column,
                          bool createIndex) = 0;
    virtual int addColumn(const std::string& table, const std::string& column,
                          const ValueVariant& defaultValue, bool createIndex) = 0;
    virtual int dropTable(const std::string& name) = 0;
    // No step uses the two reserved operations: they answer 67 and touch nothing.
    virtual int reservedOperation1() = 0;
    virtual int dropIndex(const std::string& name) = 0;
    virtual int renameTable(const std::string& oldName, const std::string& newName) = 0;
    virtual int reservedOperation2() = 0;
    // INSERT [OR IGNORE] INTO destination (columns) SELECT columns FROM source trailer.
    virtual int copyRows(const std::string& source, const std::string& destination,
                         const std::vector<std::string>& sourceColumns,
                         const std::vector<std::string>& destinationColumns, bool orIgnore,
                         const std::string& trailer) = 0;
    virtual int dropView(const std::string& name) = 0;
    virtual int dropTrigger(const std::string& name) = 0;
};

} // namespace librarian
