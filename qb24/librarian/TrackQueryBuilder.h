// librarian::TrackQueryBuilder: the query by which the library browser gets an ordered, filtered
// and searched track list across the databases of every drive. It turns a request (search
// words, the result collection's filter, sort columns, the databases to look in, an optional
// base collection to stay inside) into one SQL statement over a multi-database connection - one
// SELECT per attached database, joined by UNION - runs it, and appends the universal ids of the
// rows, in result order, to the result collection (first after 50 rows, then every 500, so
// that the first rows show early), then completes the collection. Stateless; runs on the
// caller's thread with the caller's leased multi-database connection.
#pragma once

#include "librarian/DatabaseInterruptor.h"
#include "librarian/TrackOrder.h"
#include "librarian/ValueVariant.h"

#include <memory>
#include <string>
#include <vector>

namespace librarian {

class DatabaseConnectionInterface;
class Librarian;
class MultipleDatabaseConnectionInterface;
class TrackCollection;
class ValueBase;

class TrackQueryBuilder
{
public:
    // Result codes besides those of the connection, the statements and the collection.
    static constexpr int kNoMetaDataConnection = 14;
    static constexpr int kNoDatabaseAtIndex = 21;
    static constexpr int kNoDatabaseObject = 22;
    static constexpr int kNoStatement = 24;
    static constexpr int kNoResultCollection = 86;
    static constexpr int kNoSearchCondition = 90;
    static constexpr int kListDatabaseGone = 104;
    static constexpr int kWrongAlternative = 125;

    // Rows read before the first hand-over to the result collection, and between later ones.
    static constexpr int kFirstBatch = 50;
    static constexpr int kLaterBatch = 500;

    // The statement of a request and the values bound to its "?" in order.
    struct Query
    {
        std::string sql;
        std::vector<ValueVariant> parameters;
        // The query is answered without a statement (see findAll...): nothing to run.
        bool empty = true;
    };

    // The core form: searchTexts must all match (each in some searchable Track column not named
    // by excludedColumns); the result collection's filter applies; sorting is most significant
    // first. Only the attached databases in `databases` take part. With restrictToBase only
    // tracks of baseCollection can be returned (a playlist, history list or prepare list then
    // answers through its own list query). The result collection keeps the sorting and receives
    // the ids; at the end its totals are computed with the interruptor. 0 or a result code.
    static int findAllContainingTextWithOrderGetUniversalIds(
        MultipleDatabaseConnectionInterface& connection, Librarian& librarian,
        const std::vector<std::string>& searchTexts, const std::vector<ValueBase*>& excludedColumns,
        const TrackOrdering& sorting,
        const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& databases,
        const TrackCollection& baseCollection, bool restrictToBase,
        std::shared_ptr<TrackCollection> result, DatabaseInterruptor interruptor);

    // The same over the attached databases whose EDatabaseType shares a bit with the mask.
    static int findAllContainingTextWithOrderGetUniversalIds(
        MultipleDatabaseConnectionInterface& connection, Librarian& librarian,
        const std::vector<std::string>& searchTexts, const std::vector<ValueBase*>& excludedColumns,
        const TrackOrdering& sorting, int databaseTypeMask, const TrackCollection& baseCollection,
        bool restrictToBase, std::shared_ptr<TrackCollection> result,
        DatabaseInterruptor interruptor);

    // Re-queries the base collection in a new order: no search words, the databases of the
    // mask, restricted to the base collection unless it holds main-database tracks (0x001).
    static int findAllContainingTextWithOrderGetUniversalIds(
        MultipleDatabaseConnectionInterface& connection, Librarian& librarian,
        const TrackCollection& baseCollection, const TrackOrdering& sorting, int databaseTypeMask,
        std::shared_ptr<TrackCollection> result);

    // The forms of the statement: the one the queries run, and the plain one (one select per
    // database, each joining every sorted value, united with UNION and sorted as a whole) that
    // gives the same rows in the same order, kept to check the first against.
    enum class Form { Fast, Plain };

    // The statement that the core form runs for the same request (the sorting and filter are
    // taken from the arguments instead of the result collection); code 0 with query.empty set
    // when the request needs no statement. For tests and measurements.
    static int
    buildQuery(MultipleDatabaseConnectionInterface& connection, Librarian& librarian,
               const std::vector<std::string>& searchTexts,
               const std::vector<ValueBase*>& excludedColumns, const TrackOrdering& sorting,
               const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& databases,
               const TrackCollection& baseCollection, bool restrictToBase,
               const TrackCollection& filterSource, Query& query, Form form = Form::Fast);
};

} // namespace librarian
