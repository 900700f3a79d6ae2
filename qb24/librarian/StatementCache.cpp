#include "librarian/StatementCache.h"

#include "librarian/DatabaseConnectionBase.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/StatementInterface.h"

#include <mutex>

namespace librarian {

int cachedStatement(DatabaseConnectionInterface& connection, const std::string& key, int id,
                    const std::function<std::string()>& sql,
                    std::shared_ptr<StatementInterface>& statement)
{
    statement = connection.getCachedStatement(key, id);
    if (statement)
        return Success;
    const int rc = connection.createStatement(sql(), statement);
    if (rc != Success)
        return rc;
    if (!statement)
        return NoConnection;
    connection.cacheStatement(key, id, statement);
    return Success;
}

int cachedStatement(DatabaseConnectionInterface& connection, const std::string& key, int id,
                    const std::string& sql, std::shared_ptr<StatementInterface>& statement)
{
    return cachedStatement(
        connection, key, id, [&sql] { return sql; }, statement);
}

int forEachRow(DatabaseConnectionBase& connection, const std::string& sql,
               const std::vector<ValueVariant>& values,
               const std::function<int(StatementInterface&)>& row)
{
    std::shared_ptr<StatementInterface> statement;
    int rc = connection.createStatement(sql, statement);
    if (rc != Success)
        return rc;
    if (!statement)
        return NoConnection;
    std::unique_lock<StatementInterface> lock(*statement);
    if (!values.empty()) {
        rc = statement->bindValues(values);
        if (rc != Success)
            return rc;
    }
    for (;;) {
        rc = statement->executeForNextResult();
        if (rc == NoMoreRows)
            return Success;
        if (rc != Success)
            return rc;
        rc = row(*statement);
        if (rc != Success)
            return rc;
    }
}

int selectIds(DatabaseConnectionInterface& connection, const std::string& sql,
              const std::vector<ValueVariant>& parameters, std::vector<long long>& ids)
{
    return forEachRow(connection, sql, parameters, [&ids](StatementInterface& statement) {
        long long id = -1;
        const int rc = statement.getColumnInt64(0, id);
        if (rc == Success)
            ids.push_back(id);
        return rc;
    });
}

} // namespace librarian
