// librarian::ValuePrimaryKey<T>: the integer primary key of a row (T = int or long long). A new
// key is NULL and marked for generation: the row insert gives it the column's maximum plus one.
// Setting a value clears both marks; reading NULL from a result sets both again. Used by the
// thread that holds the row.
#pragma once

#include "librarian/Value.h"

namespace librarian {

template <class T>
class ValuePrimaryKey : public Value<T>
{
public:
    // A key that is never unique; indexed and the key option are carried as given; notNull adds
    // " NOT NULL" to the constraint text "PRIMARY KEY AUTOINCREMENT".
    ValuePrimaryKey(std::string tableName, std::string columnName, bool indexed, bool keyOption,
                    bool notNull);

    // 0 with the value (marks cleared); 87 for the null marker (NULL and marked for generation,
    // value kept); 2 for another alternative (value 0, generation mark cleared, NULL mark kept).
    int setFromVariant(const ValueVariant& value) override;
    // Clears the generation and NULL marks, then stores a differing value as Value<T> does.
    Value<T>& setValue(const T& value) override;
    using Value<T>::operator=;
    bool isPrimaryKey() const override;
    bool hasKeyOption() const override;
    bool isGenerated() const override;
    bool isNull() const override;
    std::string columnDefinition() const override;

    // Makes the key NULL and marked for generation, as reading NULL does (the changed flag
    // stays), so that the next insert gives the row a new key.
    void setNull();
    bool isNotNull() const { return m_notNull; }

private:
    bool m_keyOption;
    bool m_generate = true;
    std::string m_constraint;
    bool m_null = true;
    bool m_notNull;
};

extern template class ValuePrimaryKey<int>;
extern template class ValuePrimaryKey<long long>;

} // namespace librarian
