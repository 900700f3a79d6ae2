// librarian::CopiedTrack1_3_0: the table CopiedTrack as schema 1.3.0 made it: only the key column
// trackId (a copy's track, going with it on delete). The step to 1.3.0 creates the table from it.
// A plain row object used by one thread at a time.
#pragma once

#include "librarian/MappingClass.h"
#include "librarian/Track.h"
#include "librarian/Value.h"
#include "librarian/ValuePrimaryKeyForeignKey.h"

#include <string>

namespace librarian {

class CopiedTrack1_3_0 : public MappingClass<CopiedTrack1_3_0>
{
public:
    static const std::string kTableName;
    static const std::string kTrackId;

    // Default values, keys NULL and marked for generation; nothing changed.
    CopiedTrack1_3_0();
    ~CopiedTrack1_3_0() override;

    static const ColumnTable& columnTable();

    ValuePrimaryKeyForeignKey<long long, Track> trackId;
};

} // namespace librarian
