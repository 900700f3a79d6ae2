// librarian::MultipleDatabaseConnectionPool: the librarian's pool of multi-database connections.
// It keeps the set of registered databases (weak references: the pool never keeps a database
// alive); a new connection attaches all of them, and a reused or returned connection is brought
// in step with the set (new databases attached, removed ones detached). Any thread.
#pragma once

#include "librarian/ConnectionPoolBase.h"
#include "librarian/MultipleDatabaseConnectionInterface.h"

#include <set>

namespace librarian {

class Database;

class MultipleDatabaseConnectionPool
    : public ConnectionPoolBase<MultipleDatabaseConnectionInterface>
{
public:
    // backendType 0 takes the backend type of the first registered database; attachKind is the
    // schema type its connections attach (0: the meta-data files).
    MultipleDatabaseConnectionPool(LogCallback callback, std::string prefix, int backendType,
                                   int attachKind);
    ~MultipleDatabaseConnectionPool() override;

    // A new multi-database connection with every registered, live database attached (the first
    // becomes the main database); null for a backend other than SQLite or when an attach fails.
    ConnectionPointer createConnection() override;
    // Attaches the registered databases the connection lacks and detaches those that left.
    void prepareConnection(MultipleDatabaseConnectionInterface& connection) override;

    // Registers a database: 0, or 51 (gone), 118 (another backend), 119 (registered already).
    int registerDatabase(const std::shared_ptr<Database>& database);
    // Removes every registration of the database and destroys the idle connections, so that no
    // idle connection keeps it attached; leased connections detach it when they come back.
    void unregisterDatabase(const std::shared_ptr<Database>& database);
    // The registered databases that are still alive.
    std::vector<std::shared_ptr<Database>> registeredDatabases() const;
    int getAttachKind() const { return m_attachKind; }

private:
    int m_attachKind;
    std::set<std::weak_ptr<Database>, std::owner_less<std::weak_ptr<Database>>> m_registered;
};

} // namespace librarian
