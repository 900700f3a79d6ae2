#include "librarian/DatabaseConnectionBase.h"

namespace librarian {

DatabaseConnectionBase::DatabaseConnectionBase(LogCallback callback, std::string prefix)
    : LoggingObject(std::move(callback), std::move(prefix))
{}

DatabaseConnectionBase::~DatabaseConnectionBase() = default;

} // namespace librarian
