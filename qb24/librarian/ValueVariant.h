// librarian::ValueVariant: the value type that passes between column values and statements: a
// tagged union of eight alternatives, in this order: 32-bit integer, 64-bit integer, text,
// double, float, bool, byte vector and the null marker. Value kinds number the alternatives
// from 1 (kind = index + 1) and add date (9) and time (10), which are read as text.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace librarian {

// The null alternative.
struct NullValue
{
    bool operator==(const NullValue&) const { return true; }
    bool operator!=(const NullValue&) const { return false; }
};

using Blob = std::vector<unsigned char>;
using ValueVariant =
    std::variant<int, long long, std::string, double, float, bool, Blob, NullValue>;

// Value kinds of column reads (EValueKind number = ValueVariant index + 1 for 1..8).
enum EValueKind : int {
    KindInt = 1,
    KindInt64 = 2,
    KindText = 3,
    KindDouble = 4,
    KindFloat = 5,
    KindBool = 6,
    KindBlob = 7,
    KindNull = 8,
    KindDate = 9,
    KindTime = 10,
};

inline bool isNull(const ValueVariant& value)
{
    return std::holds_alternative<NullValue>(value);
}

} // namespace librarian
