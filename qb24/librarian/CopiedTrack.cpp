#include "librarian/CopiedTrack.h"

namespace librarian {

const std::string CopiedTrack::kTableName = "CopiedTrack";
const std::string CopiedTrack::kTrackId = "trackId";
const std::string CopiedTrack::kUuidOfSourceDatabase = "uuidOfSourceDatabase";
const std::string CopiedTrack::kIdOfTrackInSourceDatabase = "idOfTrackInSourceDatabase";

CopiedTrack::CopiedTrack()
    : trackId(kTableName, kTrackId, ForeignKeyCascade, ForeignKeyNoAction),
      uuidOfSourceDatabase(kTableName, kUuidOfSourceDatabase),
      idOfTrackInSourceDatabase(kTableName, kIdOfTrackInSourceDatabase)
{
    clearModifiedFlags();
}

CopiedTrack::~CopiedTrack() = default;

const CopiedTrack::ColumnTable& CopiedTrack::columnTable()
{
    static const ColumnTable table = {
        [](CopiedTrack& r) -> ValueBase& { return r.trackId; },
        [](CopiedTrack& r) -> ValueBase& { return r.uuidOfSourceDatabase; },
        [](CopiedTrack& r) -> ValueBase& { return r.idOfTrackInSourceDatabase; },
    };
    return table;
}

} // namespace librarian
