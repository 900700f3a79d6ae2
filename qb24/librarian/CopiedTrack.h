// librarian::CopiedTrack: the row class of table CopiedTrack. A row says that the track trackId
// of this database is a copy of the track idOfTrackInSourceDatabase of the database whose uuid
// is uuidOfSourceDatabase; it goes with its track (ON DELETE CASCADE). A plain object used by
// one thread at a time (large: the key column embeds a default Track row).
#pragma once

#include "librarian/MappingClass.h"
#include "librarian/Track.h"
#include "librarian/Value.h"
#include "librarian/ValuePrimaryKeyForeignKey.h"

#include <string>

namespace librarian {

class CopiedTrack : public MappingClass<CopiedTrack>
{
public:
    static const std::string kTableName;
    static const std::string kTrackId;
    static const std::string kUuidOfSourceDatabase;
    static const std::string kIdOfTrackInSourceDatabase;

    // trackId 0, empty uuid, source id 0; nothing changed.
    CopiedTrack();
    CopiedTrack(const CopiedTrack& other) = default;
    CopiedTrack& operator=(const CopiedTrack& other) = default;
    ~CopiedTrack() override;

    static const ColumnTable& columnTable();

    ValuePrimaryKeyForeignKey<long long, Track> trackId;
    Value<std::string> uuidOfSourceDatabase;
    Value<long long> idOfTrackInSourceDatabase;
};

} // namespace librarian
