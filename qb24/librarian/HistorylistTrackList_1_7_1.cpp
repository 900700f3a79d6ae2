#include "librarian/HistorylistTrackList_1_7_1.h"

namespace librarian {

const std::string HistorylistTrackList_1_7_1::kTableName = "HistorylistTrackList";
const std::string HistorylistTrackList_1_7_1::kHistorylistId = "historylistId";
const std::string HistorylistTrackList_1_7_1::kTrackId = "trackId";
const std::string HistorylistTrackList_1_7_1::kTrackIdInOriginDatabase = "trackIdInOriginDatabase";
const std::string HistorylistTrackList_1_7_1::kDatabaseUuid = "databaseUuid";
const std::string HistorylistTrackList_1_7_1::kDate = "date";

HistorylistTrackList_1_7_1::HistorylistTrackList_1_7_1()
    : historylistId(kTableName, kHistorylistId, Historylist_1_7_1::kTableName, Playlist_1_7_1::kId,
                    ForeignKeyCascade, ForeignKeyNoAction),
      trackId(kTableName, kTrackId, ForeignKeyCascade, ForeignKeyNoAction),
      trackIdInOriginDatabase(kTableName, kTrackIdInOriginDatabase),
      databaseUuid(kTableName, kDatabaseUuid), date(kTableName, kDate, true, false)
{
    clearModifiedFlags();
}

HistorylistTrackList_1_7_1::~HistorylistTrackList_1_7_1() = default;

const HistorylistTrackList_1_7_1::ColumnTable& HistorylistTrackList_1_7_1::columnTable()
{
    static const ColumnTable table = {
        [](HistorylistTrackList_1_7_1& r) -> ValueBase& { return r.historylistId; },
        [](HistorylistTrackList_1_7_1& r) -> ValueBase& { return r.trackId; },
        [](HistorylistTrackList_1_7_1& r) -> ValueBase& { return r.trackIdInOriginDatabase; },
        [](HistorylistTrackList_1_7_1& r) -> ValueBase& { return r.databaseUuid; },
        [](HistorylistTrackList_1_7_1& r) -> ValueBase& { return r.date; },
    };
    return table;
}

} // namespace librarian
