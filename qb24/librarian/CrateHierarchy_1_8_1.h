// librarian::CrateHierarchy_1_8_1: the hierarchy rows of the crates of schema 1.8.1
// (crate, a crate below it), read by the step to 1.9.0.
// A plain row object used by one thread at a time.
#pragma once

#include "librarian/Crate_1_8_1.h"
#include "librarian/MappingClass.h"
#include "librarian/Track.h"
#include "librarian/Value.h"
#include "librarian/ValueForeignKey.h"

#include <string>

namespace librarian {

class CrateHierarchy_1_8_1 : public MappingClass<CrateHierarchy_1_8_1>
{
public:
    static const std::string kTableName;
    static const std::string kCrateId;
    static const std::string kCrateIdChild;

    // Default values, keys NULL and marked for generation; nothing changed.
    CrateHierarchy_1_8_1();
    ~CrateHierarchy_1_8_1() override;

    static const ColumnTable& columnTable();
    // Writes the row unless a row with both its values exists (then 0 and nothing written).
    int insert(DatabaseConnectionInterface& connection) override;

    ValueForeignKey<long long, Crate_1_8_1> crateId;
    ValueForeignKey<long long, Crate_1_8_1> crateIdChild;
};

} // namespace librarian
