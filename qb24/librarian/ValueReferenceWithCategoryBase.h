// librarian::ValueReferenceWithCategoryBase<K, C, V>: a property of a row that lives in a side
// table of (owner key, category, value) rows, such as a track's title in MetaData. It answers the
// column interface like any column but reports isReference, so the row's own table and its plain
// statements skip it; load and save read and write its side-table row with statements of their
// own. K is the owner key's type, C the category type (an enumeration or long long), V the value
// type (std::string, bool, int or long long). A new value is NULL with the zero value; every
// setValue marks it changed, also with the value it holds. It keeps a plain pointer to its row's
// key column and to four static names, so it lives inside its row and is used by the thread that
// holds the row.
#pragma once

#include "librarian/CategoryValueStatements.h"
#include "librarian/Value.h"
#include "librarian/ValueToStringHelperInterface.h"
#include "librarian/ValueVariantAccess.h"

#include <string>
#include <type_traits>

namespace librarian {

template <class K, class C, class V>
class ValueReferenceWithCategoryBase : public ValueBase
{
public:
    using ValueType = V;
    using CategoryType = C;

    // rowKey: the owning row's key column. The four names must live for the whole program (the
    // row classes' static names); a null name counts as empty.
    ValueReferenceWithCategoryBase(std::string tableName, std::string columnName,
                                   const Value<K>* rowKey, const std::string* referenceTable,
                                   const std::string* referenceKeyColumn,
                                   const std::string* categoryColumn,
                                   const std::string* referenceValueColumn, C category)
        : ValueBase(std::move(tableName), std::move(columnName)), m_rowKey(rowKey),
          m_referenceTable(referenceTable), m_referenceKeyColumn(referenceKeyColumn),
          m_categoryColumn(categoryColumn), m_referenceValueColumn(referenceValueColumn),
          m_category(category)
    {}

    // 0 with V's alternative (not NULL any more); the null marker: NULL, value kept, 0; another
    // alternative: 2, the value zero, the NULL mark as it was.
    int setFromVariant(const ValueVariant& value) override
    {
        V read{};
        const int rc = getFromVariant(value, read);
        if (rc == 0) {
            m_value = std::move(read);
            m_null = false;
            return 0;
        }
        if (rc == 87) {
            m_null = true;
            return 0;
        }
        m_value = V();
        return rc;
    }
    ValueVariant getVariant() const override
    {
        if (m_null)
            return ValueVariant(NullValue());
        return ValueVariant(std::in_place_type<V>, m_value);
    }
    std::string toString() const override
    {
        if constexpr (std::is_same_v<V, std::string>)
            return m_value;
        else if constexpr (std::is_same_v<V, bool>)
            return m_value ? "1" : "0";
        else
            return std::to_string(m_value);
    }
    bool isNull() const override { return m_null; }
    bool isNullable() const override { return true; }
    bool isReference() const override { return true; }
    bool isNumeric() const override { return !std::is_same_v<V, std::string>; }
    bool isReferenceMarked() const override { return m_referenceMarked; }
    std::string referenceTable() const override { return name(m_referenceTable); }
    std::string referenceKeyColumn() const override { return name(m_referenceKeyColumn); }
    std::string categoryColumn() const override { return name(m_categoryColumn); }
    std::string referenceValueColumn() const override { return name(m_referenceValueColumn); }
    // The category: the 64-bit alternative for a long long category, else the 32-bit one.
    ValueVariant categoryVariant() const override
    {
        if constexpr (std::is_same_v<C, long long>)
            return ValueVariant(std::in_place_type<long long>, m_category);
        else
            return ValueVariant(std::in_place_type<int>, static_cast<int>(m_category));
    }
    int typeCode() const override { return typeCodeFor<V>(); }

    // Reads the value of the (owner key, category) row of the side table. No row gives V's zero
    // through setFromVariant (0). The changed flag is not touched.
    int load(DatabaseConnectionInterface& connection) override
    {
        const std::string& valueColumn = name(m_referenceValueColumn);
        const std::string& table = name(m_referenceTable);
        const std::string& keyColumn = name(m_referenceKeyColumn);
        const std::string& category = name(m_categoryColumn);
        const std::string key = "ValueReferenceWithCategoryBase " + valueColumn + " " + table +
                                " " + keyColumn + " " + category;
        categorystatements::SelectResult result;
        int rc = categorystatements::select(
            connection, key, categorystatements::kLoadId,
            [&](DatabaseConnectionInterface&) {
                return "SELECT " + valueColumn + " FROM " + table + " WHERE " + keyColumn +
                       " = ? AND " + category + " = ?";
            },
            {ownerKeyVariant(), categoryVariant()}, {typeCodeFor<V>()}, result);
        if (rc != 0)
            return rc;
        if (!result.found)
            return setFromVariant(ValueVariant(std::in_place_type<V>, V()));
        if (result.readStatus[0] != 0)
            return result.readStatus[0];
        return setFromVariant(result.columns[0]);
    }
    // Writes (creates or replaces) the side-table row: the value, or NULL while NULL. The
    // changed flag is neither read nor touched.
    int save(DatabaseConnectionInterface& connection) override
    {
        const std::string& table = name(m_referenceTable);
        const std::string& keyColumn = name(m_referenceKeyColumn);
        const std::string& category = name(m_categoryColumn);
        const std::string& valueColumn = name(m_referenceValueColumn);
        const std::string key = "ValueReferenceWithCategoryBase " + table + " " + keyColumn + " " +
                                category + " " + valueColumn;
        const std::string sql = "INSERT OR REPLACE INTO " + table + " ( " + keyColumn + ", " +
                                category + ", " + valueColumn + ") VALUES (?, ?, ?)";
        return categorystatements::write(connection, key, categorystatements::kSaveId, sql,
                                         {ownerKeyVariant(), categoryVariant(), getVariant()});
    }
    // Takes a 32-bit category number (widened for a long long category): 0, or the accessor's
    // status with the category kept.
    int setCategoryFromVariant(const ValueVariant& value) override
    {
        int category = 0;
        const int rc = getIntFromVariant(value, category);
        if (rc == 0)
            m_category = static_cast<C>(category);
        return rc;
    }

    // Stores the value, clears the NULL mark and marks the column changed, whatever it held.
    virtual void setValue(const V& value)
    {
        m_value = value;
        m_null = false;
        m_changed = true;
    }
    ValueReferenceWithCategoryBase& operator=(const V& value)
    {
        setValue(value);
        return *this;
    }
    // Makes a non-NULL value NULL and marks it changed; a NULL value stays as it is.
    virtual void setNull()
    {
        if (!m_null) {
            m_null = true;
            m_changed = true;
        }
    }

    V getValue() const { return m_value; }
    C getCategory() const { return m_category; }
    const Value<K>* rowKey() const { return m_rowKey; }
    // Points the value at its row's key column (after the row was copied or moved).
    void setRowKey(const Value<K>* rowKey) { m_rowKey = rowKey; }

protected:
    const std::string& sqlTypeFrom(const ValueToStringHelperInterface& helper) const override
    {
        return sqlTypeNameFor<V>(helper);
    }
    // The owner key as it is bound (the 64-bit 0 without a key column).
    ValueVariant ownerKeyVariant() const
    {
        return m_rowKey ? m_rowKey->getVariant() : ValueVariant(std::in_place_type<K>, K());
    }
    static const std::string& name(const std::string* text)
    {
        static const std::string empty;
        return text ? *text : empty;
    }

    const Value<K>* m_rowKey;
    const std::string* m_referenceTable;
    const std::string* m_referenceKeyColumn;
    const std::string* m_categoryColumn;
    const std::string* m_referenceValueColumn;
    C m_category;
    V m_value{};
    bool m_null = true;
    bool m_referenceMarked = false;
};

} // namespace librarian
