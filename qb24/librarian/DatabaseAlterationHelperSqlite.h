// librarian::DatabaseAlterationHelperSqlite: the alteration helper over one SQLite library
// connection (a direct connection or a lease; not owned). Names are quoted with the
// connection's identifier quote and column brackets; numeric defaults are written as numbers,
// so that the new column reads as a number. On the migrating thread only.
#pragma once

#include "librarian/DatabaseAlterationHelperInterface.h"

#include <memory>

namespace librarian {

class DatabaseConnectionInterface;

class DatabaseAlterationHelperSqlite : public DatabaseAlterationHelperInterface
{
public:
    explicit DatabaseAlterationHelperSqlite(DatabaseConnectionInterface& connection)
        : m_connection(&connection)
    {}

    int createTable(const std::string& table,
                    const std::vector<ColumnDescription>& columns) override;
    int addColumn(const std::string& table, const std::string& column, int kind) override;
    int addColumn(const std::string& table, const std::string& column,
                  const ValueVariant& defaultValue, int kind) override;
    int addColumn(const std::string& table, const std::string& column, bool createIndex) override;
    int addColumn(const std::string& table, const std::string& column,
                  const ValueVariant& defaultValue, bool createIndex) override;
    int dropTable(const std::string& name) override;
    int reservedOperation1() override { return kReserved; }
    int dropIndex(const std::string& name) override;
    int renameTable(const std::string& oldName, const std::string& newName) override;
    int reservedOperation2() override { return kReserved; }
    int copyRows(const std::string& source, const std::string& destination,
                 const std::vector<std::string>& sourceColumns,
                 const std::vector<std::string>& destinationColumns, bool orIgnore,
                 const std::string& trailer) override;
    int dropView(const std::string& name) override;
    int dropTrigger(const std::string& name) override;

    // Whether the table has the column: 0 with `found` set or not; 90 for an empty name; a
    // failing table_info statement's code.
    int columnExists(const std::string& table, const std::string& column, bool& found);

private:
    int run(const std::string& sql);
    std::string quoted(const std::string& name);
    std::string bracketed(const std::string& name);
    int addColumnText(const std::string& table, const std::string& column, const std::string& alter,
                      bool createIndex);

    DatabaseConnectionInterface* m_connection;
};

// The alteration helper of a connection.
std::shared_ptr<DatabaseAlterationHelperInterface>
createAlterationHelper(DatabaseConnectionInterface& connection);

} // namespace librarian
