#include "statemap/io/VersionCompare.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

struct VersionCase
{
    const char* a;
    const char* b;
    int expected; // 1: a lower, -1: a higher
};

class VersionCompare : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(VersionCompare, ComparesPartByPart)
{
    const VersionCase& c = GetParam();
    EXPECT_EQ(compareVersionStrings(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.expected)
        << c.a << " vs " << c.b;
}

INSTANTIATE_TEST_SUITE_P(
    Table, VersionCompare,
    ::testing::Values(VersionCase{"1.9.9", "2.0", 1}, VersionCase{"2.0", "1.9.9", -1},
                      VersionCase{"1.10", "1.9", -1}, VersionCase{"1.0", "1.0.0", 0},
                      VersionCase{"1.4.2", "1.4.2", 0},
                      VersionCase{"1.x", "1.0", 0}, // non-numbers count as 0
                      VersionCase{"1..2", "1.0.2", 0}, VersionCase{"", "0", 0},
                      VersionCase{"1.4.2.eba292b", "1.4.2", 0}, VersionCase{"1.4.2", "1.4.3", 1}));

} // namespace
