// librarian::ValueTimeReferenceWithCategory<C>: a point in time kept like a date
// (ValueDateReferenceWithCategory), whose text form carries the time of day too; it reports
// isTime and type code 10 instead of isDate and 9. Used by the thread that holds the row.
#pragma once

#include "librarian/ValueDateReferenceWithCategory.h"

namespace librarian {

template <class C>
class ValueTimeReferenceWithCategory : public ValueDateReferenceWithCategory<C>
{
public:
    using ValueDateReferenceWithCategory<C>::ValueDateReferenceWithCategory;
    using ValueDateReferenceWithCategory<C>::operator=;

protected:
    bool timeForm() const override { return true; }
};

} // namespace librarian
