// The typed accessors of the column-value variant and the key increment.
#include "librarian/ValueVariantAccess.h"

#include <gtest/gtest.h>

#include <limits>

using namespace librarian;

namespace {

const ValueVariant kInt5(std::in_place_type<int>, 5);
const ValueVariant kInt64Five(std::in_place_type<long long>, 5LL);

} // namespace

TEST(ValueVariantAccessTest, AccessorsTakeOnlyTheirAlternative)
{
    struct Case
    {
        const char* name;
        ValueVariant given;
        int intStatus, int64Status, textStatus, boolStatus;
    };
    const Case cases[] = {
        {"int", kInt5, 0, 2, 2, 2},
        {"64-bit", kInt64Five, 2, 0, 2, 2},
        {"text", std::string("12"), 2, 2, 0, 2},
        {"double", 1.5, 2, 2, 2, 2},
        {"bool", false, 2, 2, 2, 0},
        {"null", NullValue(), 87, 87, 87, 87},
    };
    for (const Case& c : cases) {
        int i = 77;
        long long l = 77;
        std::string t = "kept";
        bool b = true;
        EXPECT_EQ(getIntFromVariant(c.given, i), c.intStatus) << c.name;
        EXPECT_EQ(getInt64FromVariant(c.given, l), c.int64Status) << c.name;
        EXPECT_EQ(getStringFromVariant(c.given, t), c.textStatus) << c.name;
        EXPECT_EQ(getBoolFromVariant(c.given, b), c.boolStatus) << c.name;
        // 0 copies, 87 leaves the out value, 2 zeroes it.
        EXPECT_EQ(i, c.intStatus == 0 ? 5 : c.intStatus == 87 ? 77 : 0) << c.name;
        EXPECT_EQ(l, c.int64Status == 0 ? 5 : c.int64Status == 87 ? 77 : 0) << c.name;
        EXPECT_EQ(t, c.textStatus == 0 ? "12" : c.textStatus == 87 ? "kept" : "") << c.name;
        EXPECT_EQ(b, c.boolStatus == 0 ? false : c.boolStatus == 87) << c.name;
        EXPECT_EQ(typeCodeOf(c.given), static_cast<int>(c.given.index()) + 1) << c.name;
    }
    EXPECT_EQ(ValueVariant(), ValueVariant(0)) << "a default variant holds the 32-bit 0";
}

TEST(ValueVariantAccessTest, IncrementKeepsTheAlternative)
{
    const struct
    {
        ValueVariant before;
        int status;
        ValueVariant after;
    } cases[] = {
        {ValueVariant(41), 0, ValueVariant(42)},
        {ValueVariant(std::in_place_type<long long>, 4294967295LL), 0,
         ValueVariant(std::in_place_type<long long>, 4294967296LL)},
        {ValueVariant(1.5), 0, ValueVariant(2.5)},
        {ValueVariant(1.5f), 0, ValueVariant(2.5f)},
        {ValueVariant(std::string("7")), 94, ValueVariant(std::string("7"))},
        {ValueVariant(true), 94, ValueVariant(true)},
        {ValueVariant(Blob{1}), 94, ValueVariant(Blob{1})},
        {ValueVariant(NullValue()), 94, ValueVariant(NullValue())},
        // A key at the end of its range is not wrapped round to a negative number.
        {ValueVariant(std::numeric_limits<int>::max()), 94,
         ValueVariant(std::numeric_limits<int>::max())},
        {ValueVariant(std::in_place_type<long long>, std::numeric_limits<long long>::max()), 94,
         ValueVariant(std::in_place_type<long long>, std::numeric_limits<long long>::max())},
    };
    for (const auto& c : cases) {
        ValueVariant value = c.before;
        EXPECT_EQ(incrementVariant(value), c.status) << "alternative " << c.before.index();
        EXPECT_EQ(value, c.after) << "alternative " << c.before.index();
        EXPECT_EQ(value.index(), c.before.index());
    }
}
