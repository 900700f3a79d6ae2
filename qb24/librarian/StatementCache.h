// The statement protocol's common steps, shared by the row and list code: taking a statement
// from a connection's cache or preparing and caching it, and reading one column of 64-bit ids
// from a query. Run on the thread that holds the connection.
#pragma once

#include "librarian/ValueVariant.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace librarian {

class DatabaseConnectionBase;
class DatabaseConnectionInterface;
class StatementInterface;

// The statement cached under (key, id), or sql() prepared and cached under it. A failed prepare
// caches nothing (the next call tries again): 0, the prepare's code, or 24.
int cachedStatement(DatabaseConnectionInterface& connection, const std::string& key, int id,
                    const std::function<std::string()>& sql,
                    std::shared_ptr<StatementInterface>& statement);
int cachedStatement(DatabaseConnectionInterface& connection, const std::string& key, int id,
                    const std::string& sql, std::shared_ptr<StatementInterface>& statement);
// Prepares sql (uncached) on the connection (one database's or a multi-database one), binds the
// values (none: nothing bound) and hands every result row to `row`, which answers 0 to go on
// or a code that ends the walk with it. 0 at the end of the rows, else the first failure.
int forEachRow(DatabaseConnectionBase& connection, const std::string& sql,
               const std::vector<ValueVariant>& values,
               const std::function<int(StatementInterface&)>& row);
// Runs sql (uncached) with the parameters and appends column 0 of every row, read as a 64-bit
// integer, to ids: 0, or the first failure (ids read before it stay).
int selectIds(DatabaseConnectionInterface& connection, const std::string& sql,
              const std::vector<ValueVariant>& parameters, std::vector<long long>& ids);

} // namespace librarian
