// librarian::ValueNullable<T>: the nullable column of the row classes. For T = std::string an
// empty text is NULL: after every setter and every read the column is NULL exactly when its
// text is empty. For other T it is ValueNullableBase<T>. Used by the thread that holds the row.
#pragma once

#include "librarian/ValueNullableBase.h"

namespace librarian {

template <class T>
class ValueNullable : public ValueNullableBase<T>
{
public:
    using ValueNullableBase<T>::ValueNullableBase;

    int setFromVariant(const ValueVariant& value) override;
    Value<T>& setValue(const T& value) override;
    using Value<T>::operator=;
};

extern template class ValueNullable<int>;
extern template class ValueNullable<long long>;
extern template class ValueNullable<double>;
extern template class ValueNullable<bool>;
extern template class ValueNullable<std::string>;
extern template class ValueNullable<std::vector<unsigned char>>;

} // namespace librarian
