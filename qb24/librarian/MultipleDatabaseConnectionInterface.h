// librarian::MultipleDatabaseConnectionInterface: one SQLite connection with the databases of
// several drives attached, so that one query spans them. The first database is the main one
// (alias ""), each attached one has the alias "db" + n. Implemented by
// MultipleDatabaseConnectionSqlite and forwarded by the lease UniqueMultipleDatabaseConnection.
// The lists may be read from several threads; statements run on one thread at a time.
#pragma once

#include "librarian/DatabaseConnectionBase.h"

#include <memory>
#include <string>
#include <vector>

namespace librarian {

class Database;
class DatabaseConnectionInterface;
class DatabaseConnectionSqlite;

class MultipleDatabaseConnectionInterface : public DatabaseConnectionBase
{
public:
    using DatabaseConnectionBase::DatabaseConnectionBase;
    ~MultipleDatabaseConnectionInterface() override;

    // Attaches a connection of the database of the multi-connection's schema type; 19 without
    // database, 81 for another schema type, else the result of attach.
    virtual int attachDatabase(const std::shared_ptr<Database>& database) = 0;
    // 46/47/81 for a connection of the wrong schema or type, 28 when the database is attached
    // already (unless forced), 17 when the main database cannot be opened; else the ATTACH result.
    virtual int attach(const std::shared_ptr<DatabaseConnectionInterface>& connection,
                       bool force) = 0;
    // DETACH of the database (retried); the database leaves the lists in any case. 0 when it is
    // not attached.
    virtual int detach(const std::shared_ptr<Database>& database) = 0;
    virtual int getDatabaseCount() = 0;
    virtual std::string getDatabaseAlias(int index) = 0;
    virtual std::shared_ptr<DatabaseConnectionInterface> getConnection(int index) = 0;
    virtual std::shared_ptr<DatabaseConnectionInterface> getMainConnection() = 0;
    virtual std::shared_ptr<DatabaseConnectionSqlite> getMainConnectionSqlite() = 0;
    // The escape text the query builders use with this connection (a backslash).
    virtual std::string getLikeEscapeCharacter() = 0;
    // Connections whose database kind (EDatabaseType) shares a bit with kinds, in list order.
    virtual std::vector<std::shared_ptr<DatabaseConnectionInterface>>
    getConnectionsOfType(int kinds) = 0;
    virtual std::vector<std::shared_ptr<DatabaseConnectionInterface>> getConnections() = 0;
};

} // namespace librarian
