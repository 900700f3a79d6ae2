#include "librarian/StatementInterface.h"

namespace librarian {

StatementInterface::~StatementInterface() = default;

} // namespace librarian
