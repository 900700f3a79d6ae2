#include "librarian/ValueNullable.h"

#include <type_traits>

namespace librarian {

template <class T>
ValueNullableBase<T>::ValueNullableBase(std::string tableName, std::string columnName)
    : Value<T>(std::move(tableName), std::move(columnName))
{}

template <class T>
ValueNullableBase<T>::ValueNullableBase(std::string tableName, std::string columnName, bool unique)
    : Value<T>(std::move(tableName), std::move(columnName), unique)
{}

template <class T>
ValueNullableBase<T>::ValueNullableBase(std::string tableName, std::string columnName, bool indexed,
                                        bool unique)
    : Value<T>(std::move(tableName), std::move(columnName), indexed, unique)
{}

template <class T>
int ValueNullableBase<T>::setFromVariant(const ValueVariant& value)
{
    if (librarian::isNull(value)) {
        m_null = true;
        this->m_value = T();
        return 0;
    }
    m_null = false;
    return Value<T>::setFromVariant(value);
}

template <class T>
ValueVariant ValueNullableBase<T>::getVariant() const
{
    if (m_null)
        return ValueVariant(NullValue());
    return Value<T>::getVariant();
}

template <class T>
bool ValueNullableBase<T>::isNull() const
{
    return m_null;
}

template <class T>
bool ValueNullableBase<T>::isNullable() const
{
    return true;
}

template <class T>
Value<T>& ValueNullableBase<T>::setValue(const T& value)
{
    if (m_null) {
        m_null = false;
        this->m_changed = true;
    }
    return Value<T>::setValue(value);
}

template <class T>
int ValueNullable<T>::setFromVariant(const ValueVariant& value)
{
    const int rc = ValueNullableBase<T>::setFromVariant(value);
    if constexpr (std::is_same_v<T, std::string>)
        this->m_null = this->m_value.empty();
    return rc;
}

template <class T>
Value<T>& ValueNullable<T>::setValue(const T& value)
{
    ValueNullableBase<T>::setValue(value);
    if constexpr (std::is_same_v<T, std::string>)
        this->m_null = this->m_value.empty();
    return *this;
}

template class ValueNullableBase<int>;
template class ValueNullableBase<long long>;
template class ValueNullableBase<double>;
template class ValueNullableBase<bool>;
template class ValueNullableBase<std::string>;
template class ValueNullableBase<std::vector<unsigned char>>;

template class ValueNullable<int>;
template class ValueNullable<long long>;
template class ValueNullable<double>;
template class ValueNullable<bool>;
template class ValueNullable<std::string>;
template class ValueNullable<std::vector<unsigned char>>;

} // namespace librarian
