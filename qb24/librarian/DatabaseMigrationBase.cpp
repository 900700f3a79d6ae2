#include "librarian/DatabaseMigrationBase.h"

namespace librarian {

std::shared_ptr<Database::Transaction> DatabaseMigrationBase::beginTransaction(Database& database)
{
    return std::make_shared<Database::Transaction>(database.shared_from_this());
}

} // namespace librarian
