#include "librarian/Value.h"

#include "librarian/ValueToStringHelperInterface.h"
#include "librarian/ValueVariantAccess.h"

#include <locale>
#include <sstream>
#include <type_traits>

namespace librarian {

namespace {

// Six significant digits, trailing zeros dropped, exponent form for very large or small
// magnitudes; always with a full stop, whatever the process locale.
std::string formatFloating(double value)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream.precision(6);
    stream << value;
    return stream.str();
}

} // namespace

template <class T>
Value<T>::Value(std::string tableName, std::string columnName)
    : ValueBase(std::move(tableName), std::move(columnName))
{}

template <class T>
Value<T>::Value(std::string tableName, std::string columnName, bool unique)
    : ValueBase(std::move(tableName), std::move(columnName), unique)
{}

template <class T>
Value<T>::Value(std::string tableName, std::string columnName, bool indexed, bool unique)
    : ValueBase(std::move(tableName), std::move(columnName), indexed, unique)
{}

template <class T>
int Value<T>::setFromVariant(const ValueVariant& value)
{
    return getFromVariant(value, m_value);
}

template <class T>
ValueVariant Value<T>::getVariant() const
{
    return ValueVariant(std::in_place_type<T>, m_value);
}

template <class T>
std::string Value<T>::toString() const
{
    if constexpr (std::is_same_v<T, std::string>)
        return m_value;
    else if constexpr (std::is_same_v<T, Blob>)
        return std::string();
    else if constexpr (std::is_same_v<T, bool>)
        return m_value ? "1" : "0";
    else if constexpr (std::is_floating_point_v<T>)
        return formatFloating(static_cast<double>(m_value));
    else
        return std::to_string(m_value);
}

template <class T>
bool Value<T>::isNumeric() const
{
    return !std::is_same_v<T, std::string> && !std::is_same_v<T, Blob>;
}

template <class T>
int Value<T>::typeCode() const
{
    return typeCodeFor<T>();
}

template <class T>
Value<T>& Value<T>::setValue(const T& value)
{
    // operator== compares texts and byte vectors by length, then content; a NaN never equals.
    if (!(m_value == value)) {
        m_value = value;
        m_changed = true;
    }
    return *this;
}

template <class T>
void Value<T>::copyFrom(const Value<T>& other)
{
    m_tableName = other.m_tableName;
    m_columnName = other.m_columnName;
    m_indexed = other.m_indexed;
    m_changed = other.m_changed;
    m_value = other.m_value;
}

template <class T>
const std::string& Value<T>::sqlTypeFrom(const ValueToStringHelperInterface& helper) const
{
    return sqlTypeNameFor<T>(helper);
}

template class Value<int>;
template class Value<long long>;
template class Value<float>;
template class Value<double>;
template class Value<bool>;
template class Value<std::string>;
template class Value<std::vector<unsigned char>>;

} // namespace librarian
