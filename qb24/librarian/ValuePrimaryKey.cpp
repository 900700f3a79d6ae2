#include "librarian/ValuePrimaryKey.h"

namespace librarian {

template <class T>
ValuePrimaryKey<T>::ValuePrimaryKey(std::string tableName, std::string columnName, bool indexed,
                                    bool keyOption, bool notNull)
    : Value<T>(std::move(tableName), std::move(columnName), indexed, false), m_keyOption(keyOption),
      // AUTOINCREMENT is written whatever the key option says.
      m_constraint(std::string("PRIMARY KEY") + " AUTOINCREMENT" + (notNull ? " NOT NULL" : "")),
      m_notNull(notNull)
{}

template <class T>
int ValuePrimaryKey<T>::setFromVariant(const ValueVariant& value)
{
    m_generate = false;
    const int rc = Value<T>::setFromVariant(value);
    if (rc == 0) {
        m_null = false;
    } else if (rc == 87) {
        m_generate = true;
        m_null = true;
    }
    return rc;
}

template <class T>
Value<T>& ValuePrimaryKey<T>::setValue(const T& value)
{
    m_generate = false;
    m_null = false;
    return Value<T>::setValue(value);
}

template <class T>
bool ValuePrimaryKey<T>::isPrimaryKey() const
{
    return true;
}

template <class T>
bool ValuePrimaryKey<T>::hasKeyOption() const
{
    return m_keyOption;
}

template <class T>
bool ValuePrimaryKey<T>::isGenerated() const
{
    return m_generate;
}

template <class T>
bool ValuePrimaryKey<T>::isNull() const
{
    return m_null;
}

template <class T>
std::string ValuePrimaryKey<T>::columnDefinition() const
{
    return m_constraint;
}

template <class T>
void ValuePrimaryKey<T>::setNull()
{
    setFromVariant(ValueVariant(NullValue()));
}

template class ValuePrimaryKey<int>;
template class ValuePrimaryKey<long long>;

} // namespace librarian
