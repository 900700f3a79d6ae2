// librarian::uniqueColumnValues: the distinct values of one track column among the tracks of a
// collection, across every attached database, as the filter box offers them (sorted without
// regard to case, smallest first; numbers by value). Runs on the caller's thread with the
// caller's leased multi-database connection.
#pragma once

#include "librarian/ValueVariant.h"

#include <vector>

namespace librarian {

class Librarian;
class MultipleDatabaseConnectionInterface;
class TrackCollection;

// One SELECT per attached database that holds some of the collection's tracks, joined by
// UNION. A track without a value gives the NULL value. 0 with the values; 22 when the
// librarian does not know an attached database; the statement's code otherwise (29 when
// interrupted). Values of list positions are not gathered (none are given).
int uniqueColumnValues(const TrackCollection& collection,
                       MultipleDatabaseConnectionInterface& connection, Librarian& librarian,
                       int column, std::vector<ValueVariant>& values);

} // namespace librarian
