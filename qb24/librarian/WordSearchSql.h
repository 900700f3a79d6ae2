// The SQL fragments with which the track queries turn one search word into conditions: the
// display text of a date or time column, the match operator with its escape clause, the
// condition for one special category column (date, time, musical key) inside a side-table
// subquery, and the selection of the Track columns a word search looks into. Text builders
// only - none touches a database; any thread.
#pragma once

#include "librarian/ValueVariant.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace librarian {

class Librarian;
class Track;
class ValueBase;

namespace wordsearch {

// The text as an SQL string literal: in single quotes, each single quote doubled. (A double-
// quoted token would first be looked up as a column name.)
std::string quoteLiteral(const std::string& text);

// The expression unchanged for a column that is neither a date nor a time column; otherwise
// the expression (seconds since 1970) shown as local date (time) text in the librarian's date
// (time) display format: "strftime( '<format>' , datetime(<expression>, 'unixepoch',
// 'localtime'))".
std::string dateText(const std::string& expression, const ValueBase& column,
                     const Librarian& librarian);

// " = ?" for an exact comparison; otherwise " LIKE ? ", followed by " ESCAPE '<escape>'" when
// an escape character is given.
std::string matchOperator(bool exact, const std::string& escape);

// One search word applied to one side-table group (the correlated subquery "m" of the track
// query).
struct SubqueryRecord
{
    std::string prefix;      // the database's alias followed by ".", or empty
    std::string sideTable;   // "MetaData", "MetaDataInteger"
    std::string keyColumn;   // "id"
    std::string alias = "m"; // the subquery's alias of the side table
    std::string correlation; // prefix + "t.id = m.id"
    std::string escape;      // the word's escape character; empty when it needs none
    std::string escapedWord; // the word with its LIKE wildcards escaped
    std::string likePattern; // "%" + escaped word + "%"
};

// A condition text and the values bound to its "?" in order.
struct CategoryCondition
{
    std::string text;
    std::vector<ValueVariant> values;
};

enum ECategoryConditionMode : int {
    DateCategoryCondition = 0,
    TimeCategoryCondition = 1,
    KeyCategoryCondition = 2,
};

// "(m.<category column> = <category> AND <test>)": for a date or time column the column's
// display text LIKE the word's pattern; for the musical key the key numbers whose name in the
// current key notation contains the word without regard to case ("1 = 0 " when none does).
// Another mode adds no test.
CategoryCondition categoryCondition(const ValueBase& column, const SubqueryRecord& record, int mode,
                                    const Librarian& librarian);

// The key notation in force: the librarian's key notation function, or notation 0 while the
// librarian has none.
int keyNotation(const Librarian& librarian);

// The category number of a category column when it is a 32-bit integer; -1 otherwise.
int categoryNumber(const ValueBase& column);

// Same table and column name.
bool samePlainColumn(const ValueBase& trackColumn, const ValueBase& excluded);
// Same side table, key column and category number, and the excluded value is no primary key.
bool sameCategoryColumn(const ValueBase& trackColumn, const ValueBase& excluded);

// The searchable plain columns of the track, in column-table order, that are not excluded.
std::vector<ValueBase*> searchedPlainColumns(Track& track,
                                             const std::vector<ValueBase*>& excludedColumns);

// (side table, key column) -> the searchable category columns of that side table that are not
// excluded, in column-table order; the groups in ascending order of their key.
using ReferenceColumnGroups =
    std::map<std::pair<std::string, std::string>, std::vector<ValueBase*>>;
ReferenceColumnGroups searchedReferenceColumns(Track& track,
                                               const std::vector<ValueBase*>& excludedColumns);

// Puts `escape` before every "%" and "_" of the text and before every occurrence of the escape
// character itself; the text unchanged when escape is empty.
std::string escapeWith(const std::string& text, const std::string& escape);

} // namespace wordsearch
} // namespace librarian
