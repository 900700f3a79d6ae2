#include "librarian/MultipleDatabaseConnectionInterface.h"

namespace librarian {

MultipleDatabaseConnectionInterface::~MultipleDatabaseConnectionInterface() = default;

} // namespace librarian
