#include "librarian/TrackTextSearchCondition.h"

#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/EErrorCode.h"
#include "librarian/Track.h"
#include "librarian/ValueBase.h"
#include "librarian/ValueVariantAccess.h"
#include "librarian/WordSearchSql.h"

namespace librarian {
namespace {

bool isExcluded(const ValueBase& column, const std::vector<ValueBase*>& excludedColumns)
{
    for (const ValueBase* excluded : excludedColumns) {
        if (!excluded || excluded->tableName() != column.tableName() ||
            excluded->columnName() != column.columnName())
            continue;
        if (!column.isReference())
            return true;
        if (excluded->isReference() && excluded->referenceTable() == column.referenceTable() &&
            excluded->referenceKeyColumn() == column.referenceKeyColumn() &&
            excluded->categoryColumn() == column.categoryColumn() &&
            excluded->referenceValueColumn() == column.referenceValueColumn() &&
            excluded->categoryVariant() == column.categoryVariant())
            return true;
    }
    return false;
}

// Which join a column needs: all plain Track columns share one, each category of a side table
// has its own.
std::string columnKey(const ValueBase& column)
{
    int category = 0;
    const std::string number = getIntFromVariant(column.categoryVariant(), category) == Success
                                   ? std::to_string(category)
                                   : std::string();
    const std::string table = column.isReference() ? column.referenceTable() : column.tableName();
    return table + "::" + column.categoryColumn() + "::" + column.referenceValueColumn() +
           "::" + number;
}

std::string comparedExpression(DatabaseConnectionInterface& connection, const ValueBase& column,
                               const std::string& alias, int bpmDecimals)
{
    const std::string name =
        alias + "." + (column.isReference() ? column.referenceValueColumn() : column.columnName());
    if (column.isDate())
        return connection.getDateDisplayExpression(name);
    if (column.isTime())
        return connection.getDateTimeDisplayExpression(name);
    if (column.columnName() == Track::kLength)
        return "strftime('%M:%S', CAST(MAX(1," + name + ")/86400.0 AS DATATIME))";
    if (column.columnName() == Track::kBpmAnalyzed)
        return "round( " + name + " , " + std::to_string(bpmDecimals) + " )";
    return name;
}

} // namespace

int buildTrackTextSearchCondition(bool allWords, DatabaseConnectionInterface& connection,
                                  std::ostream& joins, std::ostream& condition,
                                  const std::vector<std::string>& words,
                                  const std::vector<ValueBase*>& excludedColumns,
                                  std::map<std::string, std::string>& aliases, int& joinCounter,
                                  std::vector<ValueVariant>& conditionBindValues,
                                  std::vector<ValueVariant>& joinBindValues, int bpmDecimals)
{
    condition << " AND (";

    // One escape character for the whole call, one that occurs in no word, so that the one
    // ESCAPE clause after every comparison fits every pattern.
    std::string escape;
    bool needsEscape = false;
    for (const std::string& word : words)
        needsEscape = needsEscape || word.find_first_of("%_") != std::string::npos;
    if (needsEscape) {
        std::string all;
        for (const std::string& word : words)
            all += word + "%";
        connection.escapeLikePattern(all, escape);
    }
    const std::string wildcard = connection.getLikeWildcard();
    std::string escapeClause;
    if (!escape.empty())
        escapeClause = "ESCAPE " + wordsearch::quoteLiteral(escape) + " ";

    Track track;
    bool anyGroup = false;
    for (const std::string& word : words) {
        const std::string pattern = wildcard + wordsearch::escapeWith(word, escape) + wildcard;
        bool firstColumn = true;
        for (std::size_t i = 0; i < track.valueCount(); ++i) {
            const ValueBase* column = track.valueAt(i);
            if (!column || !column->isSearchable() || isExcluded(*column, excludedColumns))
                continue;

            const std::string key = columnKey(*column);
            auto found = aliases.find(key);
            if (found == aliases.end()) {
                if (!column->isReference() && column->tableName() != Track::kTableName)
                    return kSearchColumnOfOtherTable;
                ++joinCounter;
                std::string alias;
                if (column->isReference() &&
                    column->referenceTable() == Track::kListTrackListTable) {
                    alias = "tl";
                } else {
                    alias = "j" + std::to_string(joinCounter);
                    if (column->isReference()) {
                        joins << "LEFT JOIN " << column->referenceTable() << " AS " << alias
                              << " ON " << alias << "." << column->referenceKeyColumn() << " = tl."
                              << Track::kListTrackListTrackId << " AND " << alias << "."
                              << column->categoryColumn() << " = ? ";
                        joinBindValues.push_back(column->categoryVariant());
                    } else {
                        joins << "LEFT JOIN " << column->tableName() << " AS " << alias << " ON "
                              << alias << "." << Track::kId << " = tl."
                              << Track::kListTrackListTrackId << " ";
                    }
                }
                found = aliases.emplace(key, alias).first;
            }

            if (firstColumn) {
                if (anyGroup)
                    condition << (allWords ? " AND " : " OR ");
                condition << " ( ";
                firstColumn = false;
                anyGroup = true;
            } else {
                condition << " OR ";
            }
            condition << comparedExpression(connection, *column, found->second, bpmDecimals)
                      << " LIKE ? " << escapeClause;
            conditionBindValues.emplace_back(pattern);
        }
        if (!firstColumn)
            condition << " ) ";
    }
    // No column left to compare: nothing can match.
    if (!anyGroup)
        condition << " 0 ";
    condition << " ) ";
    return Success;
}

} // namespace librarian
