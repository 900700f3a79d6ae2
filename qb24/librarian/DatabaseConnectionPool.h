// librarian::DatabaseConnectionPool: the pool of connections to one file of a library database,
// its meta-data file (schema type 0) or its performance-data file (1). Each Database owns two.
// Any thread (see ConnectionPoolBase).
#pragma once

#include "librarian/ConnectionPoolBase.h"
#include "librarian/DatabaseConnectionInterface.h"

namespace librarian {

class Database;

class DatabaseConnectionPool : public ConnectionPoolBase<DatabaseConnectionInterface>
{
public:
    // database owns the pool and outlives it.
    DatabaseConnectionPool(LogCallback callback, int backendType, Database* database,
                           int schemaType);
    ~DatabaseConnectionPool() override;

    // Opens a DatabaseConnectionSqlite on the database's root folder + "/" + the file of its
    // kind (m.db/p.db, fsm.db/fsp.db ...). Throws librarian::exception 111 for an unknown
    // database type, 112 for an unknown schema type, and the opening's exceptions; null for a
    // backend other than SQLite (1).
    ConnectionPointer createConnection() override;
    // A connection that comes back inside a transaction has it rolled back, so that the next
    // user does not inherit it (nor its write lock).
    void prepareConnection(DatabaseConnectionInterface& connection) override;

    int getSchemaType() const { return m_schemaType; }
    // The file this pool's connections open.
    std::string databaseFilePath() const;

private:
    Database* m_database;
    int m_schemaType;
};

} // namespace librarian
