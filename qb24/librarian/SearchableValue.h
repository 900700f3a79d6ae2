// librarian::SearchableValue<V>: the column V marked as one that the library's text search looks
// into; otherwise exactly V. Used by the thread that holds the row.
#pragma once

#include <utility>

namespace librarian {

template <class V>
class SearchableValue : public V
{
public:
    using V::V;
    using V::operator=;

    bool isSearchable() const override { return true; }
};

} // namespace librarian
