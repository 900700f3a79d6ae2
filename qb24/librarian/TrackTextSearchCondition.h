// librarian::buildTrackTextSearchCondition: the part of a list's track query (over the list's
// ListTrackList rows, alias "tl") that matches search words against the searchable columns of
// the tracks. It appends the condition to the query's WHERE text, the LEFT JOINs that bring the
// searched columns into reach, and the values to bind; one query calls it for the words that
// must all match and again for the words of which one must match, sharing the join aliases,
// the join counter and the bind lists so that a join is written once. Stateless; runs on the
// caller's thread with the caller's connection.
#pragma once

#include "librarian/ValueVariant.h"

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace librarian {

class DatabaseConnectionInterface;
class ValueBase;

// Result code: a plain searched column belongs to another table than Track.
constexpr int kSearchColumnOfOtherTable = 23;

// Appends " AND ( ... ) " to `condition`: per word a parenthesised group of "<expression> LIKE
// ?" comparisons over every searchable Track column that `excludedColumns` does not name,
// joined by " OR "; the groups joined by " AND " (allWords) or " OR ". Writes to `joins` the
// join of each column key not yet in `aliases` (plain Track columns share one join, each
// category of a side table gets its own with the category bound; list-entry columns are read
// from "tl" without a join). Every pattern is "%word%" with LIKE's wildcards in the word made
// literal by one escape character common to the call, named in an ESCAPE clause after every
// comparison when some word needed it. A search that leaves no column to compare appends a
// condition no row meets. `words` must not be empty. 0, or 23 (the text written so far stays).
int buildTrackTextSearchCondition(bool allWords, DatabaseConnectionInterface& connection,
                                  std::ostream& joins, std::ostream& condition,
                                  const std::vector<std::string>& words,
                                  const std::vector<ValueBase*>& excludedColumns,
                                  std::map<std::string, std::string>& aliases, int& joinCounter,
                                  std::vector<ValueVariant>& conditionBindValues,
                                  std::vector<ValueVariant>& joinBindValues, int bpmDecimals);

} // namespace librarian
