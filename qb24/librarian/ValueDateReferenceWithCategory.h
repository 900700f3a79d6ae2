// librarian::ValueDateReferenceWithCategory<C>: a date kept in a side table as seconds since
// 1970 (a 64-bit category-referenced value) together with its text form as the database formats
// it in local time. load reads both (the text through the connection's date expression); save
// writes the number only. Used by the thread that holds the row.
#pragma once

#include "librarian/ValueReferenceWithCategory.h"

namespace librarian {

// The connection's display expressions of a date and of a date with time, kept out of line so
// that this header need not include the connection's.
std::string categoryDateExpression(DatabaseConnectionInterface& connection,
                                   const std::string& column);
std::string categoryDateTimeExpression(DatabaseConnectionInterface& connection,
                                       const std::string& column);

template <class C>
class ValueDateReferenceWithCategory : public ValueReferenceWithCategory<long long, C, long long>
{
    using Base = ValueReferenceWithCategory<long long, C, long long>;

public:
    using Base::Base;
    using Base::operator=;

    // Takes the text form: the text alternative (0), the null marker (empty text form, 0), or
    // 2 for another alternative (empty text form).
    int setTextFromVariant(const ValueVariant& value) override
    {
        if (librarian::isNull(value)) {
            m_text.clear();
            return 0;
        }
        return getStringFromVariant(value, m_text);
    }
    std::string toString() const override { return m_text; }
    bool isDate() const override { return !timeForm(); }
    bool isTime() const override { return timeForm(); }
    int typeCode() const override { return timeForm() ? KindTime : KindDate; }

    // Reads the number and its text form. No row: the number 0 (not NULL) and an empty text
    // form (0). A failed read of the number leaves it as it was; a failed read of the text is
    // the result.
    int load(DatabaseConnectionInterface& connection) override
    {
        const std::string& valueColumn = this->name(this->m_referenceValueColumn);
        const std::string& table = this->name(this->m_referenceTable);
        const std::string& keyColumn = this->name(this->m_referenceKeyColumn);
        const std::string& category = this->name(this->m_categoryColumn);
        const bool time = timeForm();
        const std::string key = std::string(time ? "ValueTimeReferenceWithCategory "
                                                 : "ValueDateReferenceWithCategory ") +
                                valueColumn + " " + table + " " + keyColumn + " " + category;
        categorystatements::SelectResult result;
        int rc = categorystatements::select(
            connection, key,
            time ? categorystatements::kLoadTimeId : categorystatements::kLoadDateId,
            [&](DatabaseConnectionInterface& c) {
                return "SELECT " + valueColumn + ", " +
                       (time ? categoryDateTimeExpression(c, valueColumn)
                             : categoryDateExpression(c, valueColumn)) +
                       " FROM " + table + " WHERE " + keyColumn + " = ? AND " + category + " = ?";
            },
            {this->ownerKeyVariant(), this->categoryVariant()},
            {KindInt64, time ? KindTime : KindDate}, result);
        if (rc != 0)
            return rc;
        if (!result.found) {
            this->setFromVariant(ValueVariant(std::in_place_type<long long>, 0LL));
            m_text.clear();
            return 0;
        }
        if (result.readStatus[0] == 0)
            this->setFromVariant(result.columns[0]);
        if (result.readStatus[1] != 0)
            return result.readStatus[1];
        return setTextFromVariant(result.columns[1]);
    }

    const std::string& textForm() const { return m_text; }

protected:
    // True for the time form (ValueTimeReferenceWithCategory).
    virtual bool timeForm() const { return false; }

private:
    std::string m_text;
};

} // namespace librarian
