#include "librarian/DatabaseConnectionInterface.h"

namespace librarian {

DatabaseConnectionInterface::~DatabaseConnectionInterface() = default;

} // namespace librarian
