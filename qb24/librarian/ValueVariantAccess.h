// Typed access to librarian::ValueVariant: the accessors that column values and statements use
// to take one alternative out of a variant (with the library's status codes), the increment
// that steps generated keys, and the read of one result column into a column value. Stateless;
// any thread.
#pragma once

#include "librarian/ValueVariant.h"

#include <string>
#include <type_traits>
#include <variant>

namespace librarian {

class StatementInterface;
class ValueBase;

// Status codes of the column-value layer beyond those of EErrorCode.
enum EValueStatus : int {
    ValueOperationNotSupported = 88, // the column kind takes no such input (text form)
    ValueNotIncrementable = 94,      // the variant's alternative cannot be incremented
    UnknownReceiverKind = 124,       // a result gatherer's receiver of an unknown kind
};

// The column type code of the alternative a variant holds (index + 1: 1 int ... 8 null).
inline int typeCodeOf(const ValueVariant& value)
{
    return static_cast<int>(value.index()) + 1;
}

// The column type code of a value type (1 int, 2 long long, 3 text, 4 double, 5 float,
// 6 bool, 7 byte vector).
template <class T>
constexpr int typeCodeFor()
{
    if constexpr (std::is_same_v<T, int>)
        return KindInt;
    else if constexpr (std::is_same_v<T, long long>)
        return KindInt64;
    else if constexpr (std::is_same_v<T, std::string>)
        return KindText;
    else if constexpr (std::is_same_v<T, double>)
        return KindDouble;
    else if constexpr (std::is_same_v<T, float>)
        return KindFloat;
    else if constexpr (std::is_same_v<T, bool>)
        return KindBool;
    else {
        static_assert(std::is_same_v<T, Blob>, "no column type code for this type");
        return KindBlob;
    }
}

// The one rule of every accessor: the asked alternative is copied to `out` (0); the null
// marker leaves `out` untouched (87); any other alternative sets `out` to the zero of its type
// (2). No alternative is ever converted into another.
template <class T>
int getFromVariant(const ValueVariant& value, T& out)
{
    if (const T* held = std::get_if<T>(&value)) {
        out = *held;
        return 0;
    }
    if (isNull(value))
        return 87;
    out = T();
    return 2;
}

int getIntFromVariant(const ValueVariant& value, int& out);
int getInt64FromVariant(const ValueVariant& value, long long& out);
int getStringFromVariant(const ValueVariant& value, std::string& out);
int getBoolFromVariant(const ValueVariant& value, bool& out);

// Adds 1 to an int, 64-bit int, double or float in place (keeping its alternative): 0. Any
// other alternative, and an integer already at its maximum: 94, the variant unchanged.
int incrementVariant(ValueVariant& value);

// The statement's readColumnInto (kept as a free function for the row code that reads columns
// through it): result column `column` of the current row under `typeCode`, handed to the column
// value's setFromVariant. Callers pass the column value's own typeCode().
int readColumnInto(StatementInterface& statement, int typeCode, int column, ValueBase& value);

} // namespace librarian
