// librarian::ColumnDescription: what table, index and column creation read from one column of a
// mapping class: its names, SQL type and keys. The column-value classes produce these; the
// connection turns them into CREATE TABLE, CREATE INDEX and ALTER TABLE texts. Plain value type.
#pragma once

#include <string>
#include <vector>

namespace librarian {

struct ColumnDescription
{
    std::string tableName;
    std::string name;
    std::string sqlType;          // "INTEGER", "TEXT", "REAL", "NUMERIC", "BLOB"
    bool primaryKey = false;      // part of the primary key
    bool unique = false;          // member of the table's one UNIQUE constraint
    bool indexed = false;         // gets "index_<table>_<column>"
    bool storedElsewhere = false; // lives in another table: not part of the CREATE TABLE text
    bool foreignKey = false;
    // The columns a multi-column foreign key spans (this one included); empty or one entry for
    // a single-column key.
    std::vector<std::string> foreignKeyColumns;
    // For a foreign key the whole FOREIGN KEY clause; otherwise the column's constraint text
    // (used by ALTER TABLE ... ADD COLUMN).
    std::string constraint;
};

} // namespace librarian
