#include "librarian/DatabaseConnectionComparator.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"

namespace librarian {

DatabaseConnectionComparator::DatabaseConnectionComparator(
    std::shared_ptr<DatabaseConnectionInterface> connection)
    : m_connection(std::move(connection))
{}

bool DatabaseConnectionComparator::operator()(
    const std::shared_ptr<DatabaseConnectionInterface>& other) const
{
    if (!m_connection || !other)
        return false;
    const std::shared_ptr<Database> database = m_connection->getDatabase();
    return database && database == other->getDatabase();
}

} // namespace librarian
