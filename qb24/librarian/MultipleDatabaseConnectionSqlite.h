// librarian::MultipleDatabaseConnectionSqlite: one SQLite connection (the main connection, on
// the first database's file) with the files of further databases attached under the aliases
// "db1", "db2" ..., so that one query spans the drives. Keeps, index-aligned, a connection of
// each database taking part and its alias. The lists are read under a shared lock from any
// thread; attaching and detaching take it exclusively; statements run on one thread at a time.
#pragma once

#include "librarian/MultipleDatabaseConnectionInterface.h"

#include <memory>
#include <shared_mutex>
#include <vector>

namespace librarian {

class List;

class MultipleDatabaseConnectionSqlite : public MultipleDatabaseConnectionInterface
{
public:
    static constexpr int kDetachAttempts = 10;
    static constexpr int kDetachPauseMs = 100;
    // The page cache of the main database (KiB), which is also the budget of in-memory sorting.
    static constexpr int kQueryCacheKiB = 16384;

    // schemaType: 0 the databases' meta-data files, 1 their performance-data files.
    MultipleDatabaseConnectionSqlite(LogCallback callback, std::string prefix, int schemaType);
    ~MultipleDatabaseConnectionSqlite() override;

    // DatabaseConnectionBase
    bool isClosed() override;
    int interrupt() override;
    void setInterruptHeld(bool held) override;
    int checkConnection() override;
    int releaseDatabaseConnection() override;
    std::string getDatabasePath() override;
    int getConnectionType() override { return 1; }
    int getSchemaType() override { return m_schemaType; }
    int createStatement(const std::string& sql,
                        std::shared_ptr<StatementInterface>& statement) override;
    int validateStatement(const std::string& sql) override;
    std::string escapeLikePattern(const std::string& text, std::string& escape) override;

    // MultipleDatabaseConnectionInterface
    int attachDatabase(const std::shared_ptr<Database>& database) override;
    int attach(const std::shared_ptr<DatabaseConnectionInterface>& connection, bool force) override;
    int detach(const std::shared_ptr<Database>& database) override;
    int getDatabaseCount() override;
    std::string getDatabaseAlias(int index) override;
    std::shared_ptr<DatabaseConnectionInterface> getConnection(int index) override;
    std::shared_ptr<DatabaseConnectionInterface> getMainConnection() override;
    std::shared_ptr<DatabaseConnectionSqlite> getMainConnectionSqlite() override;
    std::string getLikeEscapeCharacter() override;
    std::vector<std::shared_ptr<DatabaseConnectionInterface>>
    getConnectionsOfType(int kinds) override;
    std::vector<std::shared_ptr<DatabaseConnectionInterface>> getConnections() override;

    // The lists of several databases as List rows bound to their databases and following their
    // track counts (MultipleDatabaseConnectionSqliteLists.cpp). Sort modes: 2 id ascending,
    // 3 descending (children: id, 3 id descending; roots: id), 6 ordering (children), 4 and 5
    // database index ascending / descending (roots: the internal device's first, then by id),
    // 1 upper-cased title, other modes upper-cased title (children) or none (roots).
    // The children of the parent lists (universal ids): one SELECT per database that holds one
    // of them, for the first it holds; rows whose database is gone are dropped. No parents: 0
    // and an emptied list.
    static int selectChildLists(MultipleDatabaseConnectionInterface& connection,
                                const std::vector<long long>& parentIds, int sortMode,
                                std::vector<std::shared_ptr<List>>& lists);
    // The direct children of the lists that have the parent's kind and path, gathered from the
    // attached databases of the given connections (matched by their Database; file-system
    // databases never take part), one row per path (of lists with equal paths in several
    // databases, one of them), ordered by path. Appends to `lists`; 0, or the failure.
    static int
    selectChildListsByPath(MultipleDatabaseConnectionInterface& connection,
                           const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& connections,
                           const List& parent, std::vector<std::shared_ptr<List>>& lists);
    // The root lists (their own parents) of listType in the attached databases of the given
    // connections (matched by their Database); each row's path is set from its title.
    static int
    selectRootLists(int listType, MultipleDatabaseConnectionInterface& connection,
                    const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& connections,
                    int sortMode, std::vector<std::shared_ptr<List>>& lists);

    // Records an attached database's connection: the first gets the empty alias (the main
    // database, addressed without prefix), every further one "db" + the attachment counter,
    // which then grows. Takes the list lock exclusively; 0.
    int registerAttachedDatabase(const std::shared_ptr<DatabaseConnectionInterface>& connection);

private:
    // registerAttachedDatabase with the list lock held; answers the alias given.
    std::string registerLocked(const std::shared_ptr<DatabaseConnectionInterface>& connection);
    // Statements prepared before the list changed may name detached databases or keep plain
    // pointers to their connections: drop them from the main connection's cache.
    void dropCachedStatements();

    const int m_schemaType;
    std::shared_ptr<DatabaseConnectionSqlite> m_mainConnection;
    std::vector<std::shared_ptr<DatabaseConnectionInterface>> m_connections;
    std::vector<std::string> m_aliases;
    int m_aliasCounter = 1;
    mutable std::shared_mutex m_lock;
};

} // namespace librarian
