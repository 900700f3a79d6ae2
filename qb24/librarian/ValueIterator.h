// librarian::ValueIterator<Row>: walks the column values of one row object in its class's
// column-table order (the order of the columns in every generated statement). It holds the row,
// the current index (from 0) and the count taken when it was made. Row is a row class, or
// MappingClassBase (const or not) for generic code. Used by the thread that holds the row.
#pragma once

#include <cstddef>
#include <type_traits>

namespace librarian {

class ValueBase;

template <class Row>
class ValueIterator
{
public:
    using ValueType = std::conditional_t<std::is_const_v<Row>, const ValueBase, ValueBase>;

    explicit ValueIterator(Row& row) : m_row(&row), m_count(row.valueCount()) {}
    ValueIterator(const ValueIterator&) = default;
    ValueIterator& operator=(const ValueIterator&) = default;
    virtual ~ValueIterator() = default;

    // The column value at the current index; the iterator must not be at its end.
    ValueType& operator*() const { return *m_row->valueAt(m_index); }
    ValueType* operator->() const { return m_row->valueAt(m_index); }
    // Steps to the next column while the end is not reached.
    ValueIterator& operator++()
    {
        if (m_index < m_count)
            ++m_index;
        return *this;
    }
    bool atEnd() const { return m_index >= m_count; }
    std::size_t index() const { return m_index; }
    std::size_t count() const { return m_count; }
    Row& row() const { return *m_row; }

private:
    Row* m_row;
    std::size_t m_index = 0;
    std::size_t m_count;
};

} // namespace librarian
