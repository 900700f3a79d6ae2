#include "librarian/CopiedTrack1_4_0.h"

namespace librarian {

const std::string CopiedTrack1_4_0::kTableName = "CopiedTrack";
const std::string CopiedTrack1_4_0::kTrackId = "trackId";
const std::string CopiedTrack1_4_0::kUuidOfSourceDatabase = "uuidOfSourceDatabase";
const std::string CopiedTrack1_4_0::kIdOfTrackInSourceDatabase = "idOfTrackInSourceDatabase";

CopiedTrack1_4_0::CopiedTrack1_4_0()
    : trackId(kTableName, kTrackId, ForeignKeyCascade, ForeignKeyNoAction),
      uuidOfSourceDatabase(kTableName, kUuidOfSourceDatabase, false, false),
      idOfTrackInSourceDatabase(kTableName, kIdOfTrackInSourceDatabase, false, false)
{
    clearModifiedFlags();
}

CopiedTrack1_4_0::~CopiedTrack1_4_0() = default;

const CopiedTrack1_4_0::ColumnTable& CopiedTrack1_4_0::columnTable()
{
    static const ColumnTable table = {
        [](CopiedTrack1_4_0& r) -> ValueBase& { return r.trackId; },
        [](CopiedTrack1_4_0& r) -> ValueBase& { return r.uuidOfSourceDatabase; },
        [](CopiedTrack1_4_0& r) -> ValueBase& { return r.idOfTrackInSourceDatabase; },
    };
    return table;
}

} // namespace librarian
