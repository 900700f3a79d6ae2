#include "statemap/io/VersionCompare.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

struct CompareCase
{
    const char* a;
    const char* b;
    int expected; // 1: a lower, -1: a higher
};

class VersionCompare : public ::testing::TestWithParam<CompareCase>
{
};

TEST_P(VersionCompare, ComparesPartByPart)
{
    const CompareCase& c = GetParam();
    EXPECT_EQ(compareVersionStrings(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.expected)
        << c.a << " vs " << c.b;
}

INSTANTIATE_TEST_SUITE_P(
    Table, VersionCompare,
    ::testing::Values(CompareCase{"1.9.9", "2.0", 1}, CompareCase{"2.0", "1.9.9", -1},
                      CompareCase{"1.10", "1.9", -1}, CompareCase{"1.0", "1.0.0", 0},
                      CompareCase{"1.4.2", "1.4.2", 0},
                      CompareCase{"1.x", "1.0", 0}, // non-numbers count as 0
                      CompareCase{"1..2", "1.0.2", 0}, CompareCase{"", "0", 0},
                      CompareCase{"1.4.2.eba292b", "1.4.2", 0}, CompareCase{"1.4.2", "1.4.3", 1}));

} // namespace
