#include "librarian/CrateTrackList_1_8_1.h"

namespace librarian {

const std::string CrateTrackList_1_8_1::kTableName = "CrateTrackList";
const std::string CrateTrackList_1_8_1::kCrateId = "crateId";
const std::string CrateTrackList_1_8_1::kTrackId = "trackId";

CrateTrackList_1_8_1::CrateTrackList_1_8_1()
    : crateId(kTableName, kCrateId, "Crate", "id", ForeignKeyCascade, ForeignKeyNoAction),
      trackId(kTableName, kTrackId, "Track", "id", ForeignKeyCascade, ForeignKeyNoAction)
{
    clearModifiedFlags();
}

CrateTrackList_1_8_1::~CrateTrackList_1_8_1() = default;

const CrateTrackList_1_8_1::ColumnTable& CrateTrackList_1_8_1::columnTable()
{
    static const ColumnTable table = {
        [](CrateTrackList_1_8_1& r) -> ValueBase& { return r.crateId; },
        [](CrateTrackList_1_8_1& r) -> ValueBase& { return r.trackId; },
    };
    return table;
}

int CrateTrackList_1_8_1::insert(DatabaseConnectionInterface& connection)
{
    return insertUnlessStored(connection, {&crateId, &trackId});
}

} // namespace librarian
