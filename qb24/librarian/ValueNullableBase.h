// librarian::ValueNullableBase<T>: a column of type T that may hold SQL NULL. A new column is
// NULL with the zero value. Setting any value (also the zero value it holds) makes it non-NULL
// and changed; reading the null marker from a result makes it NULL with the zero value. An empty
// text is an ordinary value here (ValueNullable<std::string> treats it as NULL). Used by the
// thread that holds the row.
#pragma once

#include "librarian/Value.h"

namespace librarian {

template <class T>
class ValueNullableBase : public Value<T>
{
public:
    ValueNullableBase(std::string tableName, std::string columnName);
    ValueNullableBase(std::string tableName, std::string columnName, bool unique);
    ValueNullableBase(std::string tableName, std::string columnName, bool indexed, bool unique);

    int setFromVariant(const ValueVariant& value) override;
    ValueVariant getVariant() const override;
    bool isNull() const override;
    bool isNullable() const override;
    Value<T>& setValue(const T& value) override;
    using Value<T>::operator=;

protected:
    bool m_null = true;
};

extern template class ValueNullableBase<int>;
extern template class ValueNullableBase<long long>;
extern template class ValueNullableBase<double>;
extern template class ValueNullableBase<bool>;
extern template class ValueNullableBase<std::string>;
extern template class ValueNullableBase<std::vector<unsigned char>>;

} // namespace librarian
