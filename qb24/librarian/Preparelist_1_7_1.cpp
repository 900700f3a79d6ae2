#include "librarian/Preparelist_1_7_1.h"

namespace librarian {

const std::string Preparelist_1_7_1::kTableName = "Preparelist";

} // namespace librarian
