// librarian::CopiedTrack1_4_0: the table CopiedTrack as schema 1.4.0 made it: the copy's track, the
// uuid of the database it came from and its id there. The step to 1.4.0 creates the table from it.
// A plain row object used by one thread at a time.
#pragma once

#include "librarian/MappingClass.h"
#include "librarian/Track.h"
#include "librarian/Value.h"
#include "librarian/ValuePrimaryKeyForeignKey.h"

#include <string>

namespace librarian {

class CopiedTrack1_4_0 : public MappingClass<CopiedTrack1_4_0>
{
public:
    static const std::string kTableName;
    static const std::string kTrackId;
    static const std::string kUuidOfSourceDatabase;
    static const std::string kIdOfTrackInSourceDatabase;

    // Default values, keys NULL and marked for generation; nothing changed.
    CopiedTrack1_4_0();
    ~CopiedTrack1_4_0() override;

    static const ColumnTable& columnTable();

    ValuePrimaryKeyForeignKey<long long, Track> trackId;
    Value<std::string> uuidOfSourceDatabase;
    Value<long long> idOfTrackInSourceDatabase;
};

} // namespace librarian
