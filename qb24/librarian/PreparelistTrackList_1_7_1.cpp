#include "librarian/PreparelistTrackList_1_7_1.h"

namespace librarian {

const std::string PreparelistTrackList_1_7_1::kTableName = "PreparelistTrackList";

} // namespace librarian
