// librarian::ValueReferenceWithCategory<K, C, V>: the category-referenced value of the row
// classes. For V = std::string an empty text is NULL: after setValue and after a read that
// delivered a text the value is NULL exactly when the text is empty. For other V it is
// ValueReferenceWithCategoryBase. Used by the thread that holds the row.
#pragma once

#include "librarian/ValueReferenceWithCategoryBase.h"

namespace librarian {

template <class K, class C, class V>
class ValueReferenceWithCategory : public ValueReferenceWithCategoryBase<K, C, V>
{
    using Base = ValueReferenceWithCategoryBase<K, C, V>;

public:
    using Base::Base;
    using Base::operator=;

    int setFromVariant(const ValueVariant& value) override
    {
        const int rc = Base::setFromVariant(value);
        if constexpr (std::is_same_v<V, std::string>) {
            if (rc == 0 && !librarian::isNull(value))
                this->m_null = this->m_value.empty();
        }
        return rc;
    }
    void setValue(const V& value) override
    {
        Base::setValue(value);
        if constexpr (std::is_same_v<V, std::string>)
            this->m_null = this->m_value.empty();
    }
};

} // namespace librarian
