// Byte buffers: growth and slack, alignment, fills, bounds-checked access, copies.
#include "TestSupport/NXTestSupport.h"
#include "Utilities/Storage/Buffer.h"

#include <gtest/gtest.h>

namespace buffer_test {

typedef NX::BufferT<1, 128, 8, char*> Slack128;
typedef NX::BufferT<4, 0, 8, char*> Grain4;
typedef NX::BufferT<1, 0, 8, char*> Exact;
typedef NX::BufferT<1, 0, 16, float*> Aligned16;
typedef NX::LBufferT<1, 0, 8, char*> LBytes;

TEST(Buffer, SetSizeZeroGivesTheBlockBack)
{
    Exact b(10, 0, 1);
    EXPECT_NE(b.GetData(), nullptr);
    EXPECT_EQ(b.SetSize(0), 0u);
    EXPECT_EQ(b.GetData(), nullptr);
    EXPECT_EQ(b.GetCapacity(), 0u);
    EXPECT_EQ(b.SetSize(0), 0u);
}

TEST(Buffer, GrowthAndSlackRules)
{
    struct Step
    {
        const char* op;
        uint32_t size;
        uint32_t capacity;
    };
    {
        Slack128 b;
        const Step steps[] = {{"resize", 10, 10},   {"resize", 11, 11}, {"resize", 200, 200},
                              {"resize", 100, 200}, {"resize", 50, 50}, {"resize", 300, 300},
                              {"resize", 100, 100}};
        for (const Step& s : steps) {
            EXPECT_EQ(b.Resize(s.size), s.size);
            EXPECT_EQ(b.GetCapacity(), s.capacity) << "resize to " << s.size;
        }
    }
    {
        Grain4 b;
        b.SetSize(5);
        EXPECT_EQ(b.GetCapacity(), 8u);
        b.Resize(6);
        EXPECT_EQ(b.GetCapacity(), 8u);
        b.Resize(5);
        EXPECT_EQ(b.GetCapacity(), 8u);
        b.Resize(4);
        EXPECT_EQ(b.GetCapacity(), 4u);
    }
    {
        Exact b;
        b.Resize(7);
        EXPECT_EQ(b.GetCapacity(), 7u);
        b.Resize(6);
        EXPECT_EQ(b.GetCapacity(), 6u);
    }
}

TEST(Buffer, AlignedDataAndAlignmentReserve)
{
    Aligned16 b;
    b.SetSize(100);
    EXPECT_EQ(b.GetCapacity(), 115u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.GetData()) % 16, 0u);
    memset(b.GetData(), 0x5A, 100);
    b.Resize(100);
    EXPECT_EQ(b.GetCapacity(), 115u);
    b.Resize(300);
    EXPECT_EQ(b.GetCapacity(), 315u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.GetData()) % 16, 0u);
    const unsigned char* bytes = static_cast<const unsigned char*>(b.GetData());
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(bytes[i], 0x5A) << i;
}

TEST(Buffer, ConstructorReservesAndZeroes)
{
    Slack128 kept(10, 100, 1);
    EXPECT_EQ(kept.GetCapacity(), 100u);
    EXPECT_EQ(kept.GetSize(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(static_cast<char*>(kept.GetData())[i], 0);
    Exact trimmed(10, 100, 1);
    EXPECT_EQ(trimmed.GetCapacity(), 10u);
}

TEST(Buffer, FillAndFill16RangesAndLines)
{
    nxtest::AssertionCapture assertions;
    Exact b(5, 0, 1);
    EXPECT_EQ(b.Fill(0x1FF, 2, 3), NX::NX_OK);
    const unsigned char* d = static_cast<const unsigned char*>(b.GetData());
    EXPECT_EQ(d[1], 0);
    EXPECT_EQ(d[2], 0xFF);
    EXPECT_EQ(d[4], 0xFF);
    EXPECT_EQ(b.Fill(0, 6, -1), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(b.Fill(0, 3, 3), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(assertions.Count("Buffer", 104), 1);
    EXPECT_EQ(assertions.Count("Buffer", 110), 1);

    Exact six(6, 0, 1);
    EXPECT_EQ(six.Fill16(0xABCD, 1, -1), NX::NX_OK);
    const unsigned char* s = static_cast<const unsigned char*>(six.GetData());
    uint16_t unit;
    memcpy(&unit, s + 1, 2);
    EXPECT_EQ(unit, 0xABCD);
    memcpy(&unit, s + 3, 2);
    EXPECT_EQ(unit, 0xABCD);
    EXPECT_EQ(s[5], 0);
    EXPECT_EQ(assertions.Count("Buffer", 127), 1);
    EXPECT_EQ(six.Fill16(0, 2, 3), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(assertions.Count("Buffer", 130), 1);
}

TEST(Buffer, GetPointerChecksTheRange)
{
    nxtest::AssertionCapture assertions;
    Exact b(10, 0, 1);
    NX::IBuffer& ib = b;
    EXPECT_EQ(ib.GetPointer<uint16_t>(9), nullptr);
    EXPECT_EQ(assertions.Count("Buffer", 43), 1);
    EXPECT_EQ(ib.GetPointer<char>(9), static_cast<char*>(b.GetData()) + 9);
    const NX::IBuffer& cb = b;
    EXPECT_EQ(cb.GetPointer<uint32_t>(8), nullptr);
    EXPECT_EQ(assertions.Count("Buffer", 49), 1);
    EXPECT_EQ(ib.GetElementCount<uint32_t>(), 2u);
}

TEST(Buffer, ResizedCopiesAndCopies)
{
    NX::RCPtr<NX::LIBuffer> b = LBytes::Create(10, 0, 1);
    for (int i = 0; i < 10; ++i)
        static_cast<char*>(b->GetData())[i] = static_cast<char>(i + 1);
    NX::RCPtr<NX::LIBuffer> r = b->CreateResizedCopy(8, 6);
    ASSERT_EQ(r->GetSize(), 8u);
    const char* rd = static_cast<const char*>(r->GetData());
    const char expected[8] = {7, 8, 9, 10, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(rd, expected, 8), 0);
    NX::RCPtr<NX::LIBuffer> past = b->CreateResizedCopy(8, 10);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(static_cast<const char*>(past->GetData())[i], 0);

    NX::RCPtr<NX::LIBuffer> empty = LBytes::Create(0, 0, 1);
    NX::RCPtr<NX::LRefCountedObject> copy = empty->CreateCopy();
    NX::RCPtr<NX::LIBuffer> typed(copy);
    ASSERT_TRUE(typed);
    EXPECT_NE(typed.Get(), empty.Get());
    EXPECT_EQ(typed->GetSize(), 0u);
}

TEST(Buffer, UnshareableBufferIsCopiedByASecondHolder)
{
    NX::RCPtr<NX::LIBuffer> b = LBytes::Create(4, 0, 1);
    memcpy(b->GetData(), "abc", 4);
    b->SetUnshareable(true);
    NX::RCPtr<NX::LIBuffer> second(b);
    EXPECT_NE(second.Get(), b.Get());
    EXPECT_STREQ(static_cast<const char*>(second->GetData()), "abc");
}

} // namespace buffer_test
