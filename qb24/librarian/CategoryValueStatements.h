// The two statements of a category-referenced column value against its side table: the SELECT
// of one (owner key, category) row and its INSERT OR REPLACE. Each is prepared once per
// connection and kept in the connection's statement cache; the users lock it for the whole
// bind-step-read sequence. Runs on the caller's thread with the connection the caller holds.
#pragma once

#include "librarian/ValueVariant.h"

#include <functional>
#include <string>
#include <vector>

namespace librarian {

class DatabaseConnectionInterface;

namespace categorystatements {

// Cache ids of the statements.
constexpr int kLoadId = 34;
constexpr int kLoadDateId = 35;
constexpr int kLoadTimeId = 36;
constexpr int kSaveId = 37;

// What one SELECT run found.
struct SelectResult
{
    bool found = false;          // a row was there
    std::vector<int> readStatus; // per column read: the read's status
    std::vector<ValueVariant> columns;
};

// Takes the statement cached under (key, id), or prepares buildSql(connection) and caches it;
// binds `binds`, steps once and, when a row comes, reads result column i under kinds[i].
// 0 (also when no row came), or the failure of preparing, binding or stepping.
int select(DatabaseConnectionInterface& connection, const std::string& key, int id,
           const std::function<std::string(DatabaseConnectionInterface&)>& buildSql,
           const std::vector<ValueVariant>& binds, const std::vector<int>& kinds,
           SelectResult& result);

// The same for a statement that writes: binds and executes it once (the end of rows counts as
// success). 0, or the first failure.
int write(DatabaseConnectionInterface& connection, const std::string& key, int id,
          const std::string& sql, const std::vector<ValueVariant>& binds);

} // namespace categorystatements
} // namespace librarian
