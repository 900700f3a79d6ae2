// librarian::CrateParentList_1_8_1: the parent rows of the crates of schema 1.8.1
// (crate, its parent crate), read by the step to 1.9.0.
// A plain row object used by one thread at a time.
#pragma once

#include "librarian/Crate_1_8_1.h"
#include "librarian/MappingClass.h"
#include "librarian/Track.h"
#include "librarian/Value.h"
#include "librarian/ValueForeignKey.h"

#include <string>

namespace librarian {

class CrateParentList_1_8_1 : public MappingClass<CrateParentList_1_8_1>
{
public:
    static const std::string kTableName;
    static const std::string kCrateOriginId;
    static const std::string kCrateParentId;

    // Default values, keys NULL and marked for generation; nothing changed.
    CrateParentList_1_8_1();
    ~CrateParentList_1_8_1() override;

    static const ColumnTable& columnTable();
    // Writes the row unless a row with both its values exists (then 0 and nothing written).
    int insert(DatabaseConnectionInterface& connection) override;

    ValueForeignKey<long long, Crate_1_8_1> crateOriginId;
    ValueForeignKey<long long, Crate_1_8_1> crateParentId;
};

} // namespace librarian
