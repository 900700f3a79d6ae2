// librarian::Value<T>: a column holding one value of type T (int, long long, float, double,
// bool, std::string or a byte vector) with its changed flag. Setting a different value marks the
// column changed; reading from a result (setFromVariant) never does. Base of the nullable, key
// and searchable columns. Used by the thread that holds the row.
#pragma once

#include "librarian/ValueBase.h"

#include <string>
#include <vector>

namespace librarian {

template <class T>
class Value : public ValueBase
{
public:
    using ValueType = T;

    Value(std::string tableName, std::string columnName);
    Value(std::string tableName, std::string columnName, bool unique);
    Value(std::string tableName, std::string columnName, bool indexed, bool unique);

    int setFromVariant(const ValueVariant& value) override;
    ValueVariant getVariant() const override;
    std::string toString() const override;
    bool isNumeric() const override;
    int typeCode() const override;

    // Stores a value that differs from the held one and marks the column changed; an equal
    // value changes nothing (numbers and bools by value, texts and byte vectors by content).
    virtual Value& setValue(const T& value);
    // The same as setValue (the most derived setValue runs).
    Value& operator=(const T& value) { return setValue(value); }
    Value& assign(const T& value) { return setValue(value); }
    T* valuePointer() { return &m_value; }
    const T* valuePointer() const { return &m_value; }
    T getValue() const { return m_value; }
    // Copies table name, column name, indexed flag, changed flag and the value; neither the
    // unique flag nor a NULL mark.
    virtual void copyFrom(const Value<T>& other);

protected:
    const std::string& sqlTypeFrom(const ValueToStringHelperInterface& helper) const override;

    T m_value{};
};

extern template class Value<int>;
extern template class Value<long long>;
extern template class Value<float>;
extern template class Value<double>;
extern template class Value<bool>;
extern template class Value<std::string>;
extern template class Value<std::vector<unsigned char>>;

} // namespace librarian
