#include "librarian/TrackQueryBuilder.h"

#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/Device.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/LibrarianOperations.h"
#include "librarian/LibrarySchema.h"
#include "librarian/List.h"
#include "librarian/ListTrackQuery.h"
#include "librarian/MultipleDatabaseConnectionInterface.h"
#include "librarian/SqliteDialect.h"
#include "librarian/StatementInterface.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"
#include "librarian/ValueVariantAccess.h"
#include "librarian/WordSearchSql.h"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <sstream>

namespace librarian {
namespace {

// The search word as the statement uses it.
struct WordRecord
{
    std::string escape;
    std::string escapedWord;
    std::string likePattern;
};

enum class Route {
    Statement,  // one statement over the databases
    TotalsOnly, // restricted to an empty base collection: only the totals step runs
    ListQuery,  // the base collection's list answers through its own query
};

bool isListPosition(int column)
{
    return column == TrackColumnPlayOrder || column == TrackColumnPrepareListPlayOrder;
}

// Everything that the request fixes before the per-database statements are written.
struct Request
{
    Route route = Route::Statement;
    bool restrictIds = false;
    bool keepExternalTracks = false;
    int baseFlags = 0;
    std::shared_ptr<List> sourceList;
    long long listId = -1;
    int listType = 0;
    TrackOrdering sorting;
    Track track; // the column catalogue
    std::vector<std::pair<const ValueBase*, int>> sortColumns;
    std::vector<WordRecord> words;
    std::vector<long long> baseIds;
};

void prepareRequest(MultipleDatabaseConnectionInterface& connection,
                    const std::vector<std::string>& searchTexts, const TrackOrdering& sorting,
                    const TrackCollection& base, bool restrictToBase, Request& request)
{
    request.baseFlags = base.getSourceFlags();
    if (!restrictToBase) {
        request.restrictIds = false;
        request.keepExternalTracks = (request.baseFlags & TrackCollection::ImportedDatabaseSources);
    } else {
        if (base.size() == 0) {
            request.route = Route::TotalsOnly;
            return;
        }
        request.keepExternalTracks = true;
        request.restrictIds =
            base.isComplete() || (request.baseFlags & TrackCollection::NumberedListSource);
    }

    request.sourceList = base.getSourceList();
    if (request.sourceList) {
        request.listId = request.sourceList->id.getValue();
        request.listType = request.sourceList->type.getValue();
        if (request.restrictIds && request.listType != Crate) {
            request.route = Route::ListQuery;
            return;
        }
    }

    request.sorting = sorting;
    if (!request.sourceList) {
        auto entry = std::find_if(request.sorting.begin(), request.sorting.end(),
                                  [](const auto& e) { return isListPosition(e.first); });
        if (entry != request.sorting.end()) {
            std::cerr << "tried to order by playorder without playlist/preparelist" << std::endl;
            request.sorting.erase(entry);
        }
    }

    const std::string wildcard = sqlitedialect::kLikeWildcard;
    for (const std::string& text : searchTexts) {
        WordRecord word;
        word.escapedWord = connection.escapeLikePattern(text, word.escape);
        if (!text.empty())
            word.likePattern = wildcard + word.escapedWord + wildcard;
        request.words.push_back(std::move(word));
    }

    // In a prepare list the list position is the second list-position column.
    const bool listAware =
        request.restrictIds && ((request.baseFlags & TrackCollection::NumberedListSource) ||
                                request.baseFlags == TrackCollection::HistoryListSource);
    std::vector<std::pair<int, int>> sortKeys;
    for (const auto& entry : request.sorting) {
        int column = entry.first;
        if (listAware && request.listType == PrepareList && column == TrackColumnPlayOrder)
            column = TrackColumnPrepareListPlayOrder;
        sortKeys.emplace_back(column, entry.second);
    }
    for (const auto& entry : columnValuesForSortKeys(request.track, sortKeys))
        request.sortColumns.emplace_back(entry.first, entry.second);
    if (request.restrictIds)
        request.baseIds = base.getUniversalIds();
}

bool isMetaDataSide(const std::string& table)
{
    return table == Track::kMetaDataTable || table == Track::kMetaDataIntegerTable;
}

// The drive of database i as an SQL literal: "Main drive" for the unit's main drive, else the
// device's root path; NULL when no device is known for the database.
std::string driveLiteral(Librarian& librarian, DatabaseConnectionInterface& database)
{
    const std::shared_ptr<Database> object = database.getDatabase();
    const std::shared_ptr<Device> device =
        object ? librarian.getDeviceOfDatabase(*object) : nullptr;
    if (!device)
        return "NULL";
    return wordsearch::quoteLiteral(device->isMainDrive() ? std::string("Main drive")
                                                          : device->rootPath());
}

// The per-database parts of the statement.
struct DatabaseStatement
{
    std::ostringstream select;
    std::ostringstream joins;
    std::ostringstream conditions;
    bool hasConditions = false;
    std::vector<ValueVariant> categoryFilterValues;
    std::vector<ValueVariant> plainFilterValues;
    std::vector<ValueVariant> searchValues;

    std::ostream& andCondition()
    {
        if (hasConditions)
            conditions << " AND ";
        hasConditions = true;
        return conditions;
    }
};

// Step 3 of the statement: every search word must match one of the searched columns. 0, or 90
// when no word found a column to compare.
int appendWordSearch(Request& request, Librarian& librarian, const std::string& prefix,
                     const std::vector<ValueBase*>& excludedColumns, DatabaseStatement& part)
{
    Track track;
    const std::vector<ValueBase*> plainColumns =
        wordsearch::searchedPlainColumns(track, excludedColumns);
    const wordsearch::ReferenceColumnGroups groups =
        wordsearch::searchedReferenceColumns(track, excludedColumns);
    const unsigned bpmDecimals = librarian.getBpmDecimals();

    bool anyWord = false;
    for (const WordRecord& word : request.words) {
        std::vector<std::string> alternatives;
        std::vector<ValueVariant> values;
        for (const auto& group : groups) {
            const std::vector<ValueBase*>& columns = group.second;
            wordsearch::SubqueryRecord record;
            record.prefix = prefix;
            record.sideTable = group.first.first;
            record.keyColumn = group.first.second;
            record.correlation = prefix + "t.id = m.id";
            record.escape = word.escape;
            record.escapedWord = word.escapedWord;
            record.likePattern = word.likePattern;

            std::vector<int> numbers;
            std::vector<wordsearch::CategoryCondition> specials;
            for (const ValueBase* column : columns) {
                const int category = wordsearch::categoryNumber(*column);
                if (category == static_cast<int>(MetaDataIntegerType::Key) &&
                    column->referenceTable() == Track::kMetaDataIntegerTable) {
                    specials.push_back(wordsearch::categoryCondition(
                        *column, record, wordsearch::KeyCategoryCondition, librarian));
                } else if (column->isDate()) {
                    specials.push_back(wordsearch::categoryCondition(
                        *column, record, wordsearch::DateCategoryCondition, librarian));
                } else if (column->isTime()) {
                    specials.push_back(wordsearch::categoryCondition(
                        *column, record, wordsearch::TimeCategoryCondition, librarian));
                } else {
                    numbers.push_back(category);
                }
            }
            const ValueBase& first = *columns.front();
            std::string text = " EXISTS (SELECT m." + record.keyColumn + " FROM " + prefix +
                               record.sideTable + " " + record.alias + " WHERE " +
                               record.correlation + " AND (";
            bool written = false;
            if (!numbers.empty()) {
                text += "(" + record.alias + "." + first.categoryColumn() + " IN (";
                for (std::size_t i = 0; i < numbers.size(); ++i)
                    text += (i ? ", " : "") + std::to_string(numbers[i]);
                text += ")";
                text += " AND " + record.alias + "." + first.referenceValueColumn() +
                        wordsearch::matchOperator(false, word.escape) + ")";
                values.emplace_back(word.likePattern);
                written = true;
            }
            for (const wordsearch::CategoryCondition& special : specials) {
                if (written)
                    text += " OR ";
                text += special.text;
                values.insert(values.end(), special.values.begin(), special.values.end());
                written = true;
            }
            text += "))";
            alternatives.push_back(std::move(text));
        }
        for (const ValueBase* column : plainColumns) {
            std::string expression = prefix + "t." + column->columnName();
            if (column->columnName() == Track::kBpmAnalyzed)
                expression = "round(" + expression + ", " + std::to_string(bpmDecimals) + ")";
            else if (column->columnName() == Track::kLength)
                expression =
                    "strftime('%M:%S', CAST(MAX(1," + expression + ")/86400.0 AS DATATIME))";
            else
                expression = wordsearch::dateText(expression, *column, librarian);
            alternatives.push_back(expression + wordsearch::matchOperator(false, word.escape));
            values.emplace_back(word.likePattern);
        }
        if (alternatives.empty())
            continue;
        std::ostream& out = part.andCondition();
        if (!anyWord)
            out << "(";
        anyWord = true;
        out << "(";
        for (std::size_t i = 0; i < alternatives.size(); ++i)
            out << (i ? " OR " : "") << alternatives[i];
        out << ")";
        part.searchValues.insert(part.searchValues.end(), values.begin(), values.end());
    }
    if (!anyWord)
        return TrackQueryBuilder::kNoSearchCondition;
    part.conditions << ")";
    return Success;
}

// Step 2.4: the filter map.
void appendFilters(Request& request, Librarian& librarian, DatabaseConnectionInterface& database,
                   const std::string& prefix, const FilterMap& filter, DatabaseStatement& part)
{
    const unsigned bpmDecimals = librarian.getBpmDecimals();
    bool plainGroupOpen = false;
    int k = -1;
    for (const auto& entry : filter) {
        ++k;
        if (entry.second.empty())
            continue;
        const ValueBase& column = request.track.valueForColumn(entry.first);
        int category = -1;
        if (getIntFromVariant(column.categoryVariant(), category) != Success) {
            std::cerr << "Failed to transform category to integer" << std::endl;
            category = -1;
        }
        bool hasNull = false;
        std::vector<ValueVariant> values;
        for (const ValueVariant& value : entry.second) {
            if (isNull(value))
                hasNull = true;
            else
                values.push_back(value);
        }
        const bool acceptsNull = hasNull && column.isNullable();

        auto tests = [&](const std::string& valueExpression, const std::string& separator) {
            std::string valueTest = valueExpression + " IN (";
            for (std::size_t i = 0; i < values.size(); ++i)
                valueTest += i ? separator + " ? " : std::string(" ? ");
            valueTest += ") ";
            return valueTest;
        };

        if (!column.isReference()) {
            std::string expression;
            if (column.columnName() == Track::kDrive && column.tableName() == Track::kTableName)
                expression = driveLiteral(librarian, database);
            else
                expression = prefix + "t." + column.columnName();
            std::string valueExpression = expression;
            if (column.columnName() == Track::kBpmAnalyzed)
                valueExpression =
                    "round( " + expression + " , " + std::to_string(bpmDecimals) + " )";
            const std::string nullTest = expression + " IS NULL";
            const std::string valueTest = tests(valueExpression, ",");
            if (!plainGroupOpen) {
                part.andCondition() << "(";
                plainGroupOpen = true;
            } else {
                part.conditions << " AND ";
            }
            if (acceptsNull && values.empty())
                part.conditions << nullTest;
            else if (!acceptsNull)
                part.conditions << valueTest;
            else
                part.conditions << "(" << nullTest << " OR " << valueTest << ")";
            part.plainFilterValues.insert(part.plainFilterValues.end(), values.begin(),
                                          values.end());
        } else {
            const std::string alias = "filterIndex" + std::to_string(k);
            const std::string nullTest = alias + "." + column.referenceValueColumn() + " IS NULL";
            const std::string valueTest = tests(alias + "." + column.referenceValueColumn(), ",");
            part.joins << " INNER JOIN " << prefix << column.referenceTable() << " AS " << alias
                       << " ON "
                       << "t." << column.columnName() << " = " << alias << "."
                       << column.referenceKeyColumn() << " AND " << alias << "."
                       << column.categoryColumn() << " = " << category << " AND ";
            if (acceptsNull && values.empty())
                part.joins << nullTest;
            else if (!acceptsNull)
                part.joins << valueTest;
            else
                part.joins << "(" << nullTest << " OR " << valueTest << ")";
            part.categoryFilterValues.insert(part.categoryFilterValues.end(), values.begin(),
                                             values.end());
        }
    }
    if (plainGroupOpen)
        part.conditions << ") ";
}

// The text categories of MetaData whose order the library's own index on MetaData gives
// (createOwnIndexes); a sort whose first column is one of them is driven by that index.
bool isIndexedSortCategory(const ValueBase& column)
{
    if (!column.isReference() || column.referenceTable() != Track::kMetaDataTable ||
        column.typeCode() != KindText)
        return false;
    const int category = wordsearch::categoryNumber(column);
    for (int indexed : kIndexedSortTextCategories) {
        if (category == indexed)
            return true;
    }
    return false;
}

int buildStatement(MultipleDatabaseConnectionInterface& connection, Librarian& librarian,
                   Request& request, const std::vector<ValueBase*>& excludedColumns,
                   const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& databases,
                   const FilterMap& filter, TrackQueryBuilder::Query& query,
                   TrackQueryBuilder::Form form = TrackQueryBuilder::Form::Fast)
{
    const bool fast = form == TrackQueryBuilder::Form::Fast;
    const std::shared_ptr<DatabaseConnectionInterface> main = connection.getMainConnection();
    if (!main)
        return NoConnectionsInMultiConnection;
    const std::string dayHead = main->getDateStorageExpressionBegin();
    const std::string timeHead = main->getDateTimeStorageExpressionBegin();
    const std::string dateTail = main->getDateStorageExpressionEnd();

    // A sort whose first column is an indexed text category, over all tracks, reads that order
    // from the index: each database's tracks that have a value of the category come in index
    // order (the later sort columns sort only within equal values), and those without one come
    // from a second select that runs only when such tracks exist. Rows and order stay those of
    // the plain statement: the sort is completed by the track id and the database, as the union
    // of the plain statement orders its ties.
    const bool driven = fast && !request.restrictIds && !request.sortColumns.empty() &&
                        isIndexedSortCategory(*request.sortColumns.front().first);
    const int drivenCategory =
        driven ? wordsearch::categoryNumber(*request.sortColumns.front().first) : -1;

    std::ostringstream statement;
    bool anyDatabase = false;
    bool joinsListEntries = false;
    std::vector<std::string> parts;
    const int count = connection.getDatabaseCount();
    for (int i = 0; i < count; ++i) {
        const std::shared_ptr<DatabaseConnectionInterface> database = connection.getConnection(i);
        if (!database || std::find(databases.begin(), databases.end(), database) == databases.end())
            continue;
        const std::string alias = connection.getDatabaseAlias(i);
        const std::string prefix = alias.empty() ? std::string() : alias + ".";
        DatabaseStatement part;
        // The select list of the tracks without a value of the driving category.
        std::ostringstream withoutValue;

        part.select << "SELECT t." << Track::kId << " AS j0"
                    << ", " << i << " AS SourceDatabase";
        withoutValue << "SELECT t." << Track::kId << " AS j0"
                     << ", " << i << " AS SourceDatabase";
        int n = 0;
        for (std::size_t c = 0; c < request.sortColumns.size(); ++c) {
            const ValueBase& column = *request.sortColumns[c].first;
            const int kind = column.typeCode();
            std::ostringstream item;
            if (column.isReference()) {
                ++n;
                const std::string side = column.referenceTable();
                const std::string jn = "j" + std::to_string(n);
                const bool copied = side == Track::kCopiedTrackTable;
                const int category = wordsearch::categoryNumber(column);
                if (driven && c == 0) {
                    // The driving table: joined in the FROM clause.
                    item << ", UPPER(" << jn << "." << column.referenceValueColumn() << ") AS v"
                         << n;
                    part.select << item.str();
                    withoutValue << ", NULL AS v" << n;
                    continue;
                }
                // Side-table values are joined with their category in the join condition, so
                // that a track without a row of that category keeps its place (sorted as NULL).
                const bool categorySide = isMetaDataSide(side) && category != -1;
                part.joins << ((copied || categorySide) ? " LEFT JOIN " : " INNER JOIN ") << prefix
                           << side << " AS " << jn << " ON " << jn << "."
                           << column.referenceKeyColumn() << " = t." << column.columnName();
                if (side == Track::kListTrackListTable) {
                    joinsListEntries = true;
                    part.joins << " AND " << jn << "." << Track::kListTrackListListId << " = "
                               << request.listId << " AND " << jn << "."
                               << List::kListTrackListListType << " = " << request.listType;
                }
                if (categorySide)
                    part.joins << " AND " << jn << "." << column.categoryColumn() << " = "
                               << category;
                if (kind == KindDate)
                    item << " , " << dayHead;
                else if (kind == KindTime)
                    item << " , " << timeHead;
                else if (kind == KindText)
                    item << ", UPPER(";
                else
                    item << ", ";
                if (copied)
                    item << " ( ";
                item << jn << "." << column.referenceValueColumn();
                if (kind == KindDate || kind == KindTime)
                    item << dateTail;
                else if (kind == KindText)
                    item << ")";
                else if (copied)
                    item << " IS NOT NULL)";
                item << " AS v" << n;
            } else if (column.tableName() == Track::kTableName &&
                       column.columnName() == Track::kDrive) {
                item << ", " << driveLiteral(librarian, *database) << " AS drive";
            } else {
                if (kind == KindDate)
                    item << " , " << dayHead;
                else if (kind == KindTime)
                    item << " , " << timeHead;
                else if (kind == KindText)
                    item << ", UPPER(";
                else
                    item << ", ";
                if (column.columnName() == Track::kBpmAnalyzed)
                    item << "COALESCE(t." << Track::kBpmAnalyzed << ",t." << Track::kBpm << ")";
                else
                    item << "t." << column.columnName();
                if (kind == KindDate || kind == KindTime)
                    item << dateTail;
                else if (kind == KindText)
                    item << ")";
                item << " AS s" << c;
            }
            part.select << item.str();
            withoutValue << item.str();
        }

        const bool sortsByListPosition =
            std::any_of(request.sorting.begin(), request.sorting.end(),
                        [](const auto& e) { return isListPosition(e.first); });
        if (request.restrictIds && (request.baseFlags & TrackCollection::NumberedListSource) &&
            !(request.baseFlags & TrackCollection::CrateSource) && !sortsByListPosition) {
            ++n;
            joinsListEntries = true;
            const std::string jn = "j" + std::to_string(n);
            part.joins << " INNER JOIN " << prefix << Track::kListTrackListTable << " AS " << jn
                       << " ON " << jn << "." << Track::kListTrackListTrackId << " = t."
                       << Track::kId << " AND " << jn << "." << Track::kListTrackListListId << " = "
                       << request.listId << " AND " << jn << "." << List::kListTrackListListType
                       << " = " << request.listType;
        }

        appendFilters(request, librarian, *database, prefix, filter, part);

        bool takesPart = true;
        if (request.restrictIds) {
            const std::shared_ptr<Database> object = database->getDatabase();
            std::string ids;
            if (object) {
                for (long long universalId : request.baseIds) {
                    if (universalId == -1)
                        continue;
                    const long long local = object->getLocalTrackId(universalId);
                    if (local == -1)
                        continue;
                    ids += (ids.empty() ? "" : ", ") + std::to_string(local);
                }
            }
            takesPart = !ids.empty();
            if (takesPart)
                part.andCondition() << " t." << Track::kId << " IN ( " << ids << ")";
        }

        if (!request.words.empty()) {
            const int rc = appendWordSearch(request, librarian, prefix, excludedColumns, part);
            if (rc != Success)
                return rc;
        }
        // "+": the index of the flag would drive the statement by random reads of the table.
        if (!request.keepExternalTracks)
            part.andCondition() << (fast ? "+t." : "t.") << Track::kIsExternalTrack << " = 0 ";

        if (!takesPart)
            continue;
        anyDatabase = true;
        std::vector<ValueVariant> values;
        for (auto* group :
             {&part.categoryFilterValues, &part.plainFilterValues, &part.searchValues})
            values.insert(values.end(), group->begin(), group->end());
        const std::string conditions =
            part.hasConditions ? " AND " + part.conditions.str() : std::string();
        if (!driven) {
            std::string text =
                part.select.str() + " FROM " + prefix + "Track as t " + part.joins.str();
            if (part.hasConditions)
                text += " WHERE " + part.conditions.str();
            parts.push_back(text);
            query.parameters.insert(query.parameters.end(), values.begin(), values.end());
            continue;
        }
        const std::string category = std::to_string(drivenCategory);
        const ValueBase& driver = *request.sortColumns.front().first;
        parts.push_back(part.select.str() + " FROM " + prefix + driver.referenceTable() +
                        " AS j1 CROSS JOIN " + prefix + "Track AS t ON t." + Track::kId + " = j1." +
                        driver.referenceKeyColumn() + part.joins.str() + " WHERE j1." +
                        driver.categoryColumn() + " = " + category + conditions);
        query.parameters.insert(query.parameters.end(), values.begin(), values.end());
        // The tracks without a value of the category: only when the table has such tracks.
        parts.push_back(withoutValue.str() + " FROM (SELECT 1 WHERE (SELECT COUNT(*) FROM " +
                        prefix + "Track) > (SELECT COUNT(*) FROM " + prefix +
                        driver.referenceTable() + " WHERE " + driver.categoryColumn() + " = " +
                        category + ")) AS g CROSS JOIN " + prefix + "Track AS t" +
                        part.joins.str() + " WHERE NOT EXISTS (SELECT 1 FROM " + prefix +
                        driver.referenceTable() + " AS jx WHERE jx." + driver.referenceKeyColumn() +
                        " = t." + Track::kId + " AND jx." + driver.categoryColumn() + " = " +
                        category + ")" + conditions);
        query.parameters.insert(query.parameters.end(), values.begin(), values.end());
    }

    // Rows of different databases differ in their database; within one database a row repeats
    // only through the entries of a list: without those joins no row can repeat.
    const bool unionAll = fast && !joinsListEntries;
    for (std::size_t p = 0; p < parts.size(); ++p)
        statement << (p ? (unionAll ? " UNION ALL " : " UNION ") : "") << parts[p];

    std::ostringstream ordering;
    int n = 0;
    for (std::size_t i = 0; i < request.sortColumns.size(); ++i) {
        const ValueBase& column = *request.sortColumns[i].first;
        if (i)
            ordering << ", ";
        if (column.isReference())
            ordering << "v" << ++n;
        else if (column.tableName() == Track::kTableName && column.columnName() == Track::kDrive)
            ordering << "drive";
        else
            ordering << "s" << i;
        ordering << (request.sortColumns[i].second != OrderAscending ? " DESC" : " ASC");
    }
    // Ties in the order the union of the plain statement gave them.
    if (unionAll)
        ordering << (ordering.tellp() > 0 ? ", " : "") << "j0 ASC, SourceDatabase ASC";
    if (ordering.tellp() > 0)
        statement << " ORDER BY " << ordering.str();

    query.sql = statement.str();
    query.empty = !anyDatabase;
    return Success;
}

// Reads the rows of the prepared statement into the result collection in batches; the local
// ids of a batch are turned into universal ids per database under one lock.
int readRows(MultipleDatabaseConnectionInterface& connection, StatementInterface& statement,
             TrackCollection& result)
{
    std::vector<std::shared_ptr<Database>> databases(
        static_cast<std::size_t>(std::max(0, connection.getDatabaseCount())));
    std::vector<long long> localIds;
    std::vector<int> indexes;
    std::vector<long long> buffer;
    std::vector<long long> ofDatabase;
    std::vector<long long> translated;
    localIds.reserve(TrackQueryBuilder::kLaterBatch);
    indexes.reserve(TrackQueryBuilder::kLaterBatch);
    int threshold = TrackQueryBuilder::kFirstBatch;
    auto flush = [&]() {
        buffer.assign(localIds.size(), -1);
        for (std::size_t d = 0; d < databases.size(); ++d) {
            if (!databases[d])
                continue;
            ofDatabase.clear();
            for (std::size_t i = 0; i < localIds.size(); ++i) {
                if (indexes[i] == static_cast<int>(d))
                    ofDatabase.push_back(localIds[i]);
            }
            if (ofDatabase.empty())
                continue;
            databases[d]->getUniversalTrackIds(ofDatabase, translated);
            std::size_t next = 0;
            for (std::size_t i = 0; i < localIds.size(); ++i) {
                if (indexes[i] == static_cast<int>(d))
                    buffer[i] = translated[next++];
            }
        }
        const int rc = result.addTracks(buffer, true);
        localIds.clear();
        indexes.clear();
        return rc;
    };
    for (;;) {
        if (static_cast<int>(localIds.size()) >= threshold) {
            const int rc = flush();
            if (rc != Success)
                return rc;
            threshold = TrackQueryBuilder::kLaterBatch;
        }
        int rc = statement.executeForNextResult();
        if (rc == NoMoreRows)
            break;
        if (rc != Success)
            return rc;
        long long localId = 0;
        int index = 0;
        rc = statement.getColumnInt64(0, localId);
        if (rc == Success)
            rc = statement.getColumnInt(1, index);
        if (rc == WrongAlternative)
            return TrackQueryBuilder::kWrongAlternative;
        if (rc != Success)
            return rc;
        if (index < 0)
            return TrackQueryBuilder::kNoDatabaseAtIndex;
        if (static_cast<std::size_t>(index) >= databases.size())
            databases.resize(static_cast<std::size_t>(index) + 1);
        std::shared_ptr<Database>& database = databases[static_cast<std::size_t>(index)];
        if (!database) {
            const std::shared_ptr<DatabaseConnectionInterface> attached =
                connection.getConnection(index);
            if (!attached)
                return TrackQueryBuilder::kNoDatabaseAtIndex;
            database = attached->getDatabase();
            if (!database)
                return TrackQueryBuilder::kNoDatabaseObject;
        }
        localIds.push_back(localId);
        indexes.push_back(index);
    }
    return flush();
}

} // namespace

int TrackQueryBuilder::buildQuery(
    MultipleDatabaseConnectionInterface& connection, Librarian& librarian,
    const std::vector<std::string>& searchTexts, const std::vector<ValueBase*>& excludedColumns,
    const TrackOrdering& sorting,
    const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& databases,
    const TrackCollection& baseCollection, bool restrictToBase, const TrackCollection& filterSource,
    Query& query, Form form)
{
    query = Query();
    Request request;
    prepareRequest(connection, searchTexts, sorting, baseCollection, restrictToBase, request);
    if (request.route != Route::Statement)
        return Success;
    return buildStatement(connection, librarian, request, excludedColumns, databases,
                          filterSource.getFilter(), query, form);
}

int TrackQueryBuilder::findAllContainingTextWithOrderGetUniversalIds(
    MultipleDatabaseConnectionInterface& connection, Librarian& librarian,
    const std::vector<std::string>& searchTexts, const std::vector<ValueBase*>& excludedColumns,
    const TrackOrdering& sorting,
    const std::vector<std::shared_ptr<DatabaseConnectionInterface>>& databases,
    const TrackCollection& baseCollection, bool restrictToBase,
    std::shared_ptr<TrackCollection> result, DatabaseInterruptor interruptor)
{
    if (!result)
        return kNoResultCollection;
    result->setSorting(sorting);
    const FilterMap filter = result->getFilter();

    Request request;
    prepareRequest(connection, searchTexts, sorting, baseCollection, restrictToBase, request);
    if (request.route == Route::TotalsOnly)
        return result->updateTotals(true, interruptor);
    if (request.route == Route::ListQuery) {
        const std::shared_ptr<Database> database = request.sourceList->getDatabase();
        if (!database)
            return kListDatabaseGone;
        const std::shared_ptr<DatabaseConnectionInterface> metaData =
            database->getMetaDataConnection();
        if (!metaData)
            return kNoMetaDataConnection;
        return loadListIntoTrackCollection(request.sourceList, *metaData, searchTexts, {},
                                           excludedColumns, sorting, baseCollection, result,
                                           interruptor);
    }

    Query query;
    int rc =
        buildStatement(connection, librarian, request, excludedColumns, databases, filter, query);
    if (rc != Success)
        return rc;
    if (query.empty) {
        // No database takes part: the result stays empty.
        return result->updateTotals(true, interruptor);
    }

    std::shared_ptr<StatementInterface> statement;
    rc = connection.createStatement(query.sql, statement);
    if (rc != Success)
        return rc;
    if (!statement)
        return kNoStatement;
    {
        std::unique_lock<StatementInterface> lock(*statement);
        rc = statement->bindValues(query.parameters);
        if (rc != Success)
            return rc;
        rc = readRows(connection, *statement, *result);
    }
    if (rc != Success)
        return rc;
    return result->updateTotals(true, interruptor);
}

int TrackQueryBuilder::findAllContainingTextWithOrderGetUniversalIds(
    MultipleDatabaseConnectionInterface& connection, Librarian& librarian,
    const std::vector<std::string>& searchTexts, const std::vector<ValueBase*>& excludedColumns,
    const TrackOrdering& sorting, int databaseTypeMask, const TrackCollection& baseCollection,
    bool restrictToBase, std::shared_ptr<TrackCollection> result, DatabaseInterruptor interruptor)
{
    return findAllContainingTextWithOrderGetUniversalIds(
        connection, librarian, searchTexts, excludedColumns, sorting,
        connection.getConnectionsOfType(databaseTypeMask), baseCollection, restrictToBase,
        std::move(result), std::move(interruptor));
}

int TrackQueryBuilder::findAllContainingTextWithOrderGetUniversalIds(
    MultipleDatabaseConnectionInterface& connection, Librarian& librarian,
    const TrackCollection& baseCollection, const TrackOrdering& sorting, int databaseTypeMask,
    std::shared_ptr<TrackCollection> result)
{
    const bool restrictToBase =
        !(baseCollection.getSourceFlags() & TrackCollection::MainDatabaseTracks);
    return findAllContainingTextWithOrderGetUniversalIds(
        connection, librarian, {}, {}, sorting, connection.getConnectionsOfType(databaseTypeMask),
        baseCollection, restrictToBase, std::move(result), DatabaseInterruptor());
}

} // namespace librarian
