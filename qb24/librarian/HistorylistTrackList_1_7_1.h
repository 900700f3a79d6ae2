// librarian::HistorylistTrackList_1_7_1: the table HistorylistTrackList of schema 1.7.1, one row
// per played track of a history list (list, track, the track's origin, when it was played), read
// by the step to 1.8.0. A plain row object used by one thread at a time.
#pragma once

#include "librarian/Historylist_1_7_1.h"
#include "librarian/MappingClass.h"
#include "librarian/Track.h"
#include "librarian/Value.h"
#include "librarian/ValueForeignKey.h"

#include <string>

namespace librarian {

class HistorylistTrackList_1_7_1 : public MappingClass<HistorylistTrackList_1_7_1>
{
public:
    static const std::string kTableName;
    static const std::string kHistorylistId;
    static const std::string kTrackId;
    static const std::string kTrackIdInOriginDatabase;
    static const std::string kDatabaseUuid;
    static const std::string kDate;

    // Zeros and empty texts; nothing changed.
    HistorylistTrackList_1_7_1();
    ~HistorylistTrackList_1_7_1() override;

    static const ColumnTable& columnTable();

    ValueForeignKey<long long, Historylist_1_7_1> historylistId;
    ValueForeignKey<long long, Track> trackId;
    Value<long long> trackIdInOriginDatabase;
    Value<std::string> databaseUuid;
    Value<long long> date;
};

} // namespace librarian
