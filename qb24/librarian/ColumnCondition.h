// The vocabulary of the generic row selections: librarian::ColumnCondition (a column, a
// comparison and an operand that is bound at run time), librarian::EComparison,
// librarian::EConjunction (how conditions are joined) and librarian::ColumnOrder (one ORDER BY
// entry). Plain values; the column pointers are not owned and must outlive the selection that
// uses them. Any thread.
#pragma once

#include "librarian/ValueVariant.h"

namespace librarian {

class ValueBase;

enum EComparison : int {
    Less = 0,
    LessOrEqual = 1,
    Equal = 2,
    NotEqual = 3,
    Greater = 4,
    GreaterOrEqual = 5,
    Like = 6,
};

// "AND" and "OR"; any other value joins as And.
enum EConjunction : int {
    And = 0,
    Or = 1,
};

// The SQL operator of a comparison ("<" ... "LIKE"); the empty text outside 0..6.
const char* comparisonText(int comparison);
// " AND " or " OR " (" AND " for any value but Or).
const char* conjunctionText(int conjunction);

struct ColumnCondition
{
    const ValueBase* column = nullptr;
    EComparison comparison = Equal;
    ValueVariant operand;
};

struct ColumnOrder
{
    const ValueBase* column = nullptr;
    bool descending = false;
};

} // namespace librarian
