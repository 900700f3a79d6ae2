// Small operations that several library parts share: the test for paths on other units
// ("net://"), the database kind that a track collection's source flags name, the column values
// of a sort specification, and the comparison and editing of filter maps (the accepted values
// per track column of a collection). Pure functions; any thread.
#pragma once

#include "librarian/ValueVariant.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace librarian {

class Track;
class ValueBase;

// The ordering of column-value variants in filter sets: first by the alternative, then by the
// value within it (texts and byte vectors byte by byte; every null marker is equal).
struct ColumnVariantLess
{
    bool operator()(const ValueVariant& left, const ValueVariant& right) const;
};

// A filter: per track column (ETrackColumn), the values accepted for it. A column with an
// empty set filters nothing, the same as an absent one.
using FilterValueSet = std::set<ValueVariant, ColumnVariantLess>;
using FilterMap = std::map<int, FilterValueSet>;

// True when the path begins with the six characters "net://" (case-sensitive).
bool startsWithNetScheme(const std::string& path);

// The database kind (EDatabaseType) named by a track collection's source flags: 0x800 gives 64,
// 0x100 16, 0x080 8, 0x020 4, 0x008 2 (the first that is set wins), otherwise 1.
int databaseTypeOfSourceFlags(int sourceFlags);

// For each (ETrackColumn, EOrder) pair, in order, the prototype's column value for the column
// with the same order.
std::vector<std::pair<ValueBase*, int>>
columnValuesForSortKeys(Track& prototype, const std::vector<std::pair<int, int>>& sortKeys);

// Equal when every column has equal value sets in both (a missing column equals an empty set).
bool columnSettingsEqual(const FilterMap& left, const FilterMap& right);
// Leaves the column in the map with an empty set.
void clearFilterColumn(FilterMap& filter, int column);
// Adds the value to the column's set (the column is added when absent); an equal value is kept
// once.
void addFilterValue(FilterMap& filter, int column, const ValueVariant& value);

} // namespace librarian
