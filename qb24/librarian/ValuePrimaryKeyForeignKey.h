// librarian::ValuePrimaryKeyForeignKey<K, R>: a key column of its own table that also refers to
// a row of class R (a table whose rows belong one-to-one to tracks). Used by the thread that
// holds the row.
#pragma once

#include "librarian/ValueForeignKey.h"

namespace librarian {

template <class K, class R>
class ValuePrimaryKeyForeignKey : public ValueForeignKey<K, R>
{
public:
    using ValueForeignKey<K, R>::ValueForeignKey;

    bool isPrimaryKey() const override { return true; }

    // The embedded row takes over the other's values, as ValueForeignKey::copyFrom.
    void copyFrom(const ValuePrimaryKeyForeignKey& other)
    {
        ValueForeignKey<K, R>::copyFrom(other);
    }
    using ValueForeignKey<K, R>::copyFrom;
    using ValueForeignKey<K, R>::operator=;
};

} // namespace librarian
