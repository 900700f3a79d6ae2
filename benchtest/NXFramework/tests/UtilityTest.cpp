// Wrappers, holders, pairs and taggable objects; rounding and range-checked casts; key codes;
// the recursive mutex; the recycling allocator.
#include "TestSupport/NXTestSupport.h"
#include "ObjectBase/Holder.h"
#include "ObjectBase/LPair.h"
#include "ObjectBase/Wrapper.h"
#include "ObjectBase/WrapperStringable.h"
#include "System/KeyCode.h"
#include "Utilities/Computation/MathUtils.h"
#include "Utilities/Storage/Pair.h"
#include "Utilities/Storage/ReuseAllocator.h"
#include "Utilities/Threading/Mutex.h"

#include <gtest/gtest.h>

#include <cmath>

namespace utility_test {

TEST(Holder, StartsAtZeroAndIsShared)
{
    NX::RCPtr<NX::LHolder<bool>> flag(new NX::LHolder<bool>);
    EXPECT_FALSE(flag->Get());
    NX::RCPtr<NX::LHolder<unsigned int>> number(new NX::LHolder<unsigned int>);
    EXPECT_EQ(number->Get(), 0u);
    NX::RCPtr<NX::LHolder<int>> five(new NX::LHolder<int>(5));
    NX::RCPtr<NX::LHolder<int>> same(five);
    same->Set(6);
    EXPECT_EQ(five->Get(), 6);
}

TEST(Pair, TextOfAPairComesFromItsKeyType)
{
    NX::RCPtr<NX::LPair<int, void*>> pair(new NX::LPair<int, void*>(42, nullptr));
    EXPECT_STREQ(pair->ToString().GetString(), "i");
    NX::Pair<NX::String, NX::String> a(NX::String("a"), NX::String("z"));
    NX::Pair<NX::String, NX::String> b(NX::String("b"), NX::String("a"));
    NX::Pair<NX::String, NX::String> a2(NX::String("a"), NX::String("y"));
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(a2 < a);
    EXPECT_FALSE(a < a);
}

TEST(Wrapper, StringWrapperPrintsItsCurrentText)
{
    NX::RCPtr<NX::LStringWrapper> wrapper(new NX::LStringWrapper(NX::String("first")));
    EXPECT_STREQ(wrapper->ToString().GetString(), "first");
    wrapper->GetValue() = NX::String("second");
    EXPECT_STREQ(wrapper->ToString().GetString(), "second");
    NX::RCPtr<NX::LRefCountedObject> asObject(wrapper);
    EXPECT_TRUE(dynamic_cast<NX::LStringWrapper*>(asObject.Get()) != nullptr);
    struct Record
    {
        NX::String text;
        int value = 0;
    };
    NX::RCPtr<NX::LWrapper<Record>> record(new NX::LWrapper<Record>(Record{NX::String("log"), 3}));
    EXPECT_EQ(record->GetValue().value, 3);
}

TEST(Wrapper, TagIsReleasedWithItsObject)
{
    NX::RCPtr<NX::LHolder<int>> held(new NX::LHolder<int>(1));
    {
        NX::RCPtr<NX::LTaggableObject> tagged(new NX::LTaggableObject);
        tagged->SetTag(NX::RCPtr<NX::LRefCountedObject>(held));
        EXPECT_EQ(held->GetRefCount(), 2);
    }
    EXPECT_EQ(held->GetRefCount(), 1);
}

TEST(MathUtils, RoundingAndLimitsTable)
{
    nxtest::AssertionCapture assertions;
    EXPECT_EQ(NX::MathUtils::RoundToInt(2.5), 3);
    EXPECT_EQ(NX::MathUtils::RoundToInt(-2.5), -3);
    EXPECT_EQ(NX::MathUtils::RoundToInt(2147483647.4), 2147483647);
    EXPECT_TRUE(assertions.Lines().empty());
    EXPECT_EQ(NX::MathUtils::RoundToInt(2147483647.6), 2147483647);
    EXPECT_EQ(assertions.Count("MathUtils", 175), 1);
    EXPECT_EQ(NX::MathUtils::RoundToInt(-2147483648.4), -2147483647 - 1);
    EXPECT_EQ(NX::MathUtils::RoundToInt(std::nan("")), -2147483647 - 1);
    EXPECT_EQ(assertions.Count("MathUtils", 171), 2);
    EXPECT_EQ(NX::MathUtils::RoundToInt(2147483648.0f), 2147483647);
    EXPECT_EQ(NX::MathUtils::SafeCast<float>(1e10), 8388608.0f);
    EXPECT_EQ(assertions.Count("MathUtils", 175), 2);
    EXPECT_EQ(NX::MathUtils::SafeCast<double>(7), 7.0);
    EXPECT_EQ(NX::MathUtils::Round(-0.2), 0);
}

TEST(KeyCode, ConstructionAndComparisonTable)
{
    const NX::KeyCode plain = NX::KeyCode::FromVirtualKey(13, 0);
    EXPECT_EQ(plain.code, 0x200D0000);
    const NX::KeyCode ctrl = NX::KeyCode::FromVirtualKey(13, 0x1);
    const NX::KeyCode ctrlLeft = NX::KeyCode::FromVirtualKey(13, 0x3);
    EXPECT_FALSE(plain == ctrl);
    EXPECT_TRUE(ctrl == ctrlLeft);
    EXPECT_EQ(ctrlLeft.modifierPairs, 0x4);
    const NX::KeyCode a = NX::KeyCode::FromCode('a', 0);
    EXPECT_TRUE(a == NX::KeyCode::FromCode('a', 0x1));
    EXPECT_TRUE(a == NX::KeyCode::FromCode('a', 0x8));
    EXPECT_FALSE(a == NX::KeyCode::FromCode('a', 0x40));
    EXPECT_TRUE(NX::KeyCode() == NX::KeyCode());
    EXPECT_FALSE(NX::KeyCode() == a);
    const NX::KeyCode all = NX::KeyCode::FromCode('x', 0x1 | 0x8 | 0x40 | 0x200 | 0x1000);
    EXPECT_EQ(all.code & 0x1F000000, 0x1F000000);
    const NX::KeyCode sides = NX::KeyCode::FromVirtualKey(9, 0x8 | 0x20 | 0x40 | 0x80);
    EXPECT_EQ(sides.modifierPairs, 0x2 | 0x10);
    EXPECT_EQ(sides.GetModifierMask(), 0x8 | 0x20 | 0x40 | 0x80);
}

TEST(Mutex, NestedLockersInOneThreadDoNotBlock)
{
    NX::Mutex mutex;
    {
        NX::MutexLocker outer(mutex);
        NX::MutexLocker inner(mutex);
        EXPECT_TRUE(mutex.TryLock());
        mutex.Unlock();
    }
}

struct Pooled : public virtual NX::LRefCountedObject
{
    NX_DECLARE_REUSE_ALLOCATION(Pooled, 4, false)
    int value = 0;
};

struct BiggerPooled : public Pooled
{
    double extra[8] = {};
};

TEST(ReuseAllocator, ReusesTheLastFreedBlockFirst)
{
    NX::ReuseAllocator<double, 4> allocator(false);
    void* a = allocator.Allocate(sizeof(double));
    allocator.Free(a, sizeof(double));
    EXPECT_EQ(allocator.Allocate(sizeof(double)), a);
    EXPECT_EQ(allocator.GetBlockCount(), 1);
    void* b = allocator.Allocate(sizeof(double));
    void* c = allocator.Allocate(sizeof(double));
    allocator.Free(a, sizeof(double));
    allocator.Free(c, sizeof(double));
    allocator.Free(b, sizeof(double));
    EXPECT_EQ(allocator.Allocate(sizeof(double)), b);
    EXPECT_EQ(allocator.Allocate(sizeof(double)), c);
    EXPECT_EQ(allocator.Allocate(sizeof(double)), a);
    EXPECT_EQ(allocator.GetBlockCount(), 3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % alignof(double), 0u);
}

TEST(ReuseAllocator, OtherSizesUseTheHeapAndDoubleFreesAreReported)
{
    nxtest::AssertionCapture assertions;
    NX::ReuseAllocator<double, 4> allocator(true);
    void* big = allocator.Allocate(64);
    allocator.Free(big, 64);
    EXPECT_EQ(allocator.GetBlockCount(), 0);
    EXPECT_EQ(allocator.GetFreeCount(), 0);
    void* a = allocator.Allocate(sizeof(double));
    allocator.Free(a, sizeof(double));
    allocator.Free(a, sizeof(double));
    EXPECT_EQ(allocator.GetFreeCount(), 1);
    EXPECT_EQ(assertions.Count("ReuseAllocator", 104), 1);
}

TEST(ReuseAllocator, PooledClassReusesItsSlotAndDerivedClassesUseTheHeap)
{
    NX::RCPtr<Pooled> first(new Pooled);
    Pooled* address = first.Get();
    first = nullptr;
    NX::RCPtr<Pooled> second(new Pooled);
    EXPECT_EQ(second.Get(), address);
    NX::RCPtr<Pooled> bigger(new BiggerPooled);
    EXPECT_NE(bigger.Get(), address);
    const int blocks = Pooled::GetReuseAllocator().GetBlockCount();
    bigger = nullptr;
    EXPECT_EQ(Pooled::GetReuseAllocator().GetBlockCount(), blocks);
}

} // namespace utility_test
