#include "librarian/Historylist_1_7_1.h"

namespace librarian {

const std::string Historylist_1_7_1::kTableName = "Historylist";

} // namespace librarian
