#include "librarian/WordSearchSql.h"

#include "librarian/KeyNames.h"
#include "librarian/Librarian.h"
#include "librarian/Track.h"
#include "librarian/ValueBase.h"
#include "librarian/ValueVariantAccess.h"

#include <QString>

namespace librarian {
namespace wordsearch {

std::string quoteLiteral(const std::string& text)
{
    std::string result;
    result.reserve(text.size() + 2);
    result += '\'';
    for (char c : text) {
        if (c == '\'')
            result += '\'';
        result += c;
    }
    result += '\'';
    return result;
}

std::string dateText(const std::string& expression, const ValueBase& column,
                     const Librarian& librarian)
{
    if (!column.isDate() && !column.isTime())
        return expression;
    const std::string format =
        column.isTime() ? librarian.getDateTimeFormat() : librarian.getDateFormat();
    return "strftime( " + quoteLiteral(format) + " , datetime(" + expression +
           ", 'unixepoch', 'localtime'))";
}

std::string matchOperator(bool exact, const std::string& escape)
{
    if (exact)
        return " = ?";
    std::string text = " LIKE ? ";
    if (!escape.empty())
        text += " ESCAPE " + quoteLiteral(escape);
    return text;
}

int keyNotation(const Librarian& librarian)
{
    const std::function<int()> function = librarian.getKeyNotationFunction();
    return function ? function() : 0;
}

int categoryNumber(const ValueBase& column)
{
    int number = -1;
    if (getIntFromVariant(column.categoryVariant(), number) != 0)
        return -1;
    return number;
}

CategoryCondition categoryCondition(const ValueBase& column, const SubqueryRecord& record, int mode,
                                    const Librarian& librarian)
{
    CategoryCondition result;
    std::string& text = result.text;
    text = "(" + record.alias + "." + column.categoryColumn() + " = " +
           std::to_string(categoryNumber(column)) + " AND ";
    const std::string valueExpression = record.alias + "." + column.referenceValueColumn();
    if (mode == DateCategoryCondition || mode == TimeCategoryCondition) {
        text += dateText(valueExpression, column, librarian) + matchOperator(false, record.escape);
        result.values.emplace_back(record.likePattern);
    } else if (mode == KeyCategoryCondition) {
        const std::vector<int> keys =
            keyNumbersMatching(keyNotation(librarian), QString::fromStdString(record.escapedWord));
        if (keys.empty()) {
            text += "1 = 0 ";
        } else {
            text += "(";
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (i)
                    text += " OR ";
                text += valueExpression + " = ?";
                result.values.emplace_back(std::to_string(keys[i]));
            }
            text += ")";
        }
    }
    text += ")";
    return result;
}

bool samePlainColumn(const ValueBase& trackColumn, const ValueBase& excluded)
{
    return trackColumn.tableName() == excluded.tableName() &&
           trackColumn.columnName() == excluded.columnName();
}

bool sameCategoryColumn(const ValueBase& trackColumn, const ValueBase& excluded)
{
    return trackColumn.referenceTable() == excluded.referenceTable() &&
           trackColumn.referenceKeyColumn() == excluded.referenceKeyColumn() &&
           trackColumn.categoryVariant() == excluded.categoryVariant() && !excluded.isPrimaryKey();
}

namespace {

bool isExcludedPlain(const ValueBase& column, const std::vector<ValueBase*>& excludedColumns)
{
    for (const ValueBase* excluded : excludedColumns) {
        if (excluded && samePlainColumn(column, *excluded))
            return true;
    }
    return false;
}

bool isExcludedReference(const ValueBase& column, const std::vector<ValueBase*>& excludedColumns)
{
    for (const ValueBase* excluded : excludedColumns) {
        if (excluded && sameCategoryColumn(column, *excluded))
            return true;
    }
    return false;
}

} // namespace

std::vector<ValueBase*> searchedPlainColumns(Track& track,
                                             const std::vector<ValueBase*>& excludedColumns)
{
    std::vector<ValueBase*> columns;
    for (std::size_t i = 0; i < track.valueCount(); ++i) {
        ValueBase* column = track.valueAt(i);
        if (!column || column->isReference() || !column->isSearchable())
            continue;
        if (!isExcludedPlain(*column, excludedColumns))
            columns.push_back(column);
    }
    return columns;
}

ReferenceColumnGroups searchedReferenceColumns(Track& track,
                                               const std::vector<ValueBase*>& excludedColumns)
{
    ReferenceColumnGroups groups;
    for (std::size_t i = 0; i < track.valueCount(); ++i) {
        ValueBase* column = track.valueAt(i);
        if (!column || !column->isReference() || !column->isSearchable())
            continue;
        if (!isExcludedReference(*column, excludedColumns))
            groups[{column->referenceTable(), column->referenceKeyColumn()}].push_back(column);
    }
    return groups;
}

std::string escapeWith(const std::string& text, const std::string& escape)
{
    if (escape.empty())
        return text;
    std::string result;
    result.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '%' || text[i] == '_') {
            result += escape;
            result += text[i];
            ++i;
        } else if (text.compare(i, escape.size(), escape) == 0) {
            result += escape;
            result += escape;
            i += escape.size();
        } else {
            result += text[i];
            ++i;
        }
    }
    return result;
}

} // namespace wordsearch
} // namespace librarian
