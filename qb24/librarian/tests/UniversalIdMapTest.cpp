// The two-way map of universal ids: ids assigned in any order (a query's sort) answer the same
// both ways through the id-indexed vector and the hash maps alike, the batch lookup equals the
// single one, and a forgotten local id never answers with its old universal id.
#include "librarian/UniversalIdMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

using librarian::UniversalIdMap;

TEST(UniversalIdMapTest, AnyOrderBatchesAndForgottenIds)
{
    UniversalIdMap<long long> map;
    long long counter = 100;
    const auto next = [&counter] { return counter++; };
    std::vector<long long> locals(5000);
    std::iota(locals.begin(), locals.end(), 1);
    std::shuffle(locals.begin(), locals.end(), std::mt19937(3));
    // Half one by one, the rest (with repeats and a sparse id) as a batch.
    std::vector<long long> first(locals.begin(), locals.begin() + 2500);
    std::vector<long long> assigned;
    for (long long local : first)
        assigned.push_back(map.universalIdOf(local, next));
    std::vector<long long> batch(locals.begin() + 2000, locals.end());
    batch.push_back(1'000'000'000LL);
    std::vector<long long> out;
    map.universalIdsOf(batch, out, next);
    ASSERT_EQ(out.size(), batch.size());
    for (std::size_t i = 0; i < 500; ++i)
        EXPECT_EQ(out[i], assigned[2000 + i]);
    for (std::size_t i = 0; i < batch.size(); ++i) {
        EXPECT_EQ(map.findUniversalId(batch[i]), out[i]);
        EXPECT_EQ(map.localOf(out[i]).value_or(-1), batch[i]);
    }
    EXPECT_EQ(map.size(), 5001u);
    // Every universal id once.
    std::vector<long long> all;
    for (long long local = 1; local <= 5000; ++local)
        all.push_back(map.findUniversalId(local));
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());

    const long long old = map.findUniversalId(77);
    EXPECT_TRUE(map.forget(77));
    EXPECT_EQ(map.findUniversalId(77), -1);
    EXPECT_FALSE(map.holds(old));
    EXPECT_NE(map.universalIdOf(77, next), old);
    map.clear();
    EXPECT_EQ(map.findUniversalId(78), -1);
    EXPECT_EQ(map.universalIdOf(78, [] { return -1LL; }), -1);
}

} // namespace
