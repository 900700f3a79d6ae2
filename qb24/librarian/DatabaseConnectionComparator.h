// librarian::DatabaseConnectionComparator: the predicate that finds a connection of the same
// library database among others (used when databases are attached to a multi-database
// connection): two connections match when both are given and report the same Database object.
// Holds a shared pointer to its connection; any thread.
#pragma once

#include <memory>

namespace librarian {

class DatabaseConnectionInterface;

class DatabaseConnectionComparator
{
public:
    explicit DatabaseConnectionComparator(std::shared_ptr<DatabaseConnectionInterface> connection);

    bool operator()(const std::shared_ptr<DatabaseConnectionInterface>& other) const;

private:
    std::shared_ptr<DatabaseConnectionInterface> m_connection;
};

} // namespace librarian
