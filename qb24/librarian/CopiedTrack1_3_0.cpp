#include "librarian/CopiedTrack1_3_0.h"

namespace librarian {

const std::string CopiedTrack1_3_0::kTableName = "CopiedTrack";
const std::string CopiedTrack1_3_0::kTrackId = "trackId";

CopiedTrack1_3_0::CopiedTrack1_3_0()
    : trackId(kTableName, kTrackId, ForeignKeyCascade, ForeignKeyNoAction)
{
    clearModifiedFlags();
}

CopiedTrack1_3_0::~CopiedTrack1_3_0() = default;

const CopiedTrack1_3_0::ColumnTable& CopiedTrack1_3_0::columnTable()
{
    static const ColumnTable table = {
        [](CopiedTrack1_3_0& r) -> ValueBase& { return r.trackId; },
    };
    return table;
}

} // namespace librarian
