#include "librarian/CategoryValueStatements.h"

#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/StatementInterface.h"
#include "librarian/ValueDateReferenceWithCategory.h"

#include <memory>
#include <mutex>

namespace librarian {
namespace categorystatements {

namespace {

int cachedStatement(DatabaseConnectionInterface& connection, const std::string& key, int id,
                    const std::function<std::string(DatabaseConnectionInterface&)>& buildSql,
                    std::shared_ptr<StatementInterface>& statement)
{
    statement = connection.getCachedStatement(key, id);
    if (statement)
        return 0;
    const int rc = connection.createStatement(buildSql(connection), statement);
    if (rc != 0)
        return rc;
    if (!statement)
        return 24;
    connection.cacheStatement(key, id, statement);
    return 0;
}

} // namespace

int select(DatabaseConnectionInterface& connection, const std::string& key, int id,
           const std::function<std::string(DatabaseConnectionInterface&)>& buildSql,
           const std::vector<ValueVariant>& binds, const std::vector<int>& kinds,
           SelectResult& result)
{
    result = SelectResult();
    std::shared_ptr<StatementInterface> statement;
    int rc = cachedStatement(connection, key, id, buildSql, statement);
    if (rc != 0)
        return rc;
    std::unique_lock<StatementInterface> lock(*statement);
    rc = statement->bindValues(binds);
    if (rc != 0)
        return rc;
    rc = statement->executeForNextResult();
    if (rc == 9)
        return 0;
    if (rc != 0)
        return rc;
    result.found = true;
    result.columns.resize(kinds.size());
    result.readStatus.resize(kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i)
        result.readStatus[i] =
            statement->getColumnValue(kinds[i], static_cast<int>(i), result.columns[i]);
    return 0;
}

int write(DatabaseConnectionInterface& connection, const std::string& key, int id,
          const std::string& sql, const std::vector<ValueVariant>& binds)
{
    std::shared_ptr<StatementInterface> statement;
    int rc = cachedStatement(
        connection, key, id, [&sql](DatabaseConnectionInterface&) { return sql; }, statement);
    if (rc != 0)
        return rc;
    std::unique_lock<StatementInterface> lock(*statement);
    rc = statement->bindValues(binds);
    if (rc != 0)
        return rc;
    return statement->execute();
}

} // namespace categorystatements
} // namespace librarian

namespace librarian {

std::string categoryDateExpression(DatabaseConnectionInterface& connection,
                                   const std::string& column)
{
    return connection.getDateDisplayExpression(column);
}

std::string categoryDateTimeExpression(DatabaseConnectionInterface& connection,
                                       const std::string& column)
{
    return connection.getDateTimeDisplayExpression(column);
}

} // namespace librarian
