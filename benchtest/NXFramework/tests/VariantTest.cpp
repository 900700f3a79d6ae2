// Variants: conversions, packed form as outside input, arrays, ordering; the extended variant with
// its shared payloads, string getters, text forms and ordering.
#include "TestSupport/NXTestSupport.h"
#include "Utilities/Storage/VariantEx.h"

#include <gtest/gtest.h>

#include <vector>

namespace variant_test {

using NX::Variant;
using NX::VariantEx;

std::vector<uint8_t> Packed(const Variant& v)
{
    std::vector<uint8_t> bytes(v.GetPackedSize());
    EXPECT_EQ(v.Pack(bytes.data(), static_cast<uint32_t>(bytes.size())),
              static_cast<int>(bytes.size()));
    return bytes;
}

std::vector<uint8_t> Header(uint32_t total, uint32_t format, uint32_t type)
{
    std::vector<uint8_t> h;
    for (uint32_t v : {total, format, type})
        for (int i = 0; i < 4; ++i)
            h.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return h;
}

TEST(Variant, IntegerGettersRoundAndCut)
{
    nxtest::AssertionCapture assertions;
    Variant v;
    v.SetDouble(2.5);
    EXPECT_EQ(v.GetInt32(), 3);
    v.SetDouble(-2.5);
    EXPECT_EQ(v.GetInt32(), -3);
    v.SetDouble(2.4999);
    EXPECT_EQ(v.GetInt32(), 2);
    v.SetFloat(300.0f);
    EXPECT_EQ(v.GetInt8(), 44);
    v.SetInt8(-1);
    EXPECT_EQ(v.GetUInt16(), 255);
    EXPECT_EQ(v.GetUInt32(), 0xFFFFFFFFu);
    EXPECT_EQ(v.GetUInt64(), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(v.GetUInt8(), 255);
    v.SetString("abc");
    EXPECT_EQ(v.GetInt32(), 3);
    v.SetString("");
    EXPECT_FALSE(v.GetBool());
    v.SetString("0");
    EXPECT_TRUE(v.GetBool());
    v.SetArray(static_cast<const Variant*>(nullptr), 0);
    EXPECT_FALSE(v.GetBool());
    EXPECT_EQ(v.GetInt32(), 0);
    EXPECT_TRUE(assertions.Contains("Variant", 1251));
    v.SetDouble(std::nan(""));
    EXPECT_TRUE(v.GetBool());
    v.SetUInt32(4000000000u);
    EXPECT_DOUBLE_EQ(v.GetDouble(), 4000000000.0);
    v.SetInt64(-5);
    EXPECT_EQ(v.GetInt32(), -5);
}

TEST(Variant, BinaryGettersReadNoFurtherThanTheBytes)
{
    const uint8_t two[] = {0x34, 0x12};
    Variant v;
    v.SetBinary(two, 2);
    EXPECT_EQ(v.GetInt32(), 0x1234);
    EXPECT_EQ(v.GetInt16(), 0x1234);
    EXPECT_EQ(v.GetInt64(), 0x1234);
}

TEST(Variant, PackedFormTable)
{
    Variant v;
    EXPECT_EQ(Packed(v), Header(12, 1, 0));
    Variant back;
    back.SetInt32(9);
    std::vector<uint8_t> voidBytes = Header(12, 1, 0);
    EXPECT_EQ(back.Unpack(voidBytes.data(), 12), NX::NX_OK);
    EXPECT_EQ(back.GetType(), Variant::TypeVoid);
    v.SetInt16(5);
    std::vector<uint8_t> expected = Header(14, 1, 4);
    expected.push_back(5);
    expected.push_back(0);
    EXPECT_EQ(Packed(v), expected);
}

TEST(Variant, UnpackOldFormatsAndBadInput)
{
    nxtest::AssertionCapture assertions;
    struct Case
    {
        std::vector<uint8_t> bytes;
        uint32_t available;
        NX::NXRESULT result;
        int32_t type;
    };
    std::vector<uint8_t> oldInt = Header(16, 0, 2);
    oldInt.insert(oldInt.end(), {7, 0, 0, 0});
    std::vector<uint8_t> shortInt = Header(14, 1, 6);
    shortInt.insert(shortInt.end(), {1, 2});
    std::vector<uint8_t> stringNoZero = Header(15, 1, 15);
    stringNoZero.insert(stringNoZero.end(), {'a', 'b', 'c'});
    const std::vector<Case> cases = {
        {oldInt, 16, NX::NX_OK, Variant::TypeInt32},
        {Header(12, 0, 11), 12, NX::NX_E_FAIL, Variant::TypeVoid},
        {Header(12, 0, 12), 12, NX::NX_E_FAIL, Variant::TypeVoid},
        {Header(12, 2, 0), 12, NX::NX_E_FAIL, Variant::TypeVoid},
        {shortInt, 14, NX::NX_E_FAIL, Variant::TypeVoid},
        {Header(12, 1, 0), 11, NX::NX_E_FAIL, Variant::TypeVoid},
        {Header(20, 1, 6), 12, NX::NX_E_FAIL, Variant::TypeVoid},
        {Header(8, 1, 0), 12, NX::NX_E_FAIL, Variant::TypeVoid},
        {Header(12, 1, 16), 12, NX::NX_OK, Variant::TypeArray},
        {Header(12, 1, 17), 12, NX::NX_E_FAIL, Variant::TypeVoid},
        {stringNoZero, 15, NX::NX_E_FAIL, Variant::TypeVoid},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        Variant v;
        EXPECT_EQ(v.Unpack(cases[i].bytes.data(), cases[i].available), cases[i].result) << i;
        EXPECT_EQ(v.GetType(), cases[i].type) << i;
    }
    EXPECT_TRUE(assertions.Contains("Variant", 1774));
    EXPECT_TRUE(assertions.Contains("Variant", 518));
}

TEST(Variant, ArraysPackTheirElements)
{
    Variant items[3];
    items[0].SetInt8(1);
    items[1].SetString("hi");
    Variant array;
    array.SetArray(items, 3);
    EXPECT_EQ(array.GetType(), Variant::TypeArray);
    EXPECT_EQ(array.GetLength(), 13u + 15u + 12u);
    EXPECT_EQ(array.GetArrayCount(), 3u);
    Variant out;
    EXPECT_EQ(array.GetArrayElement(1, out), 0);
    EXPECT_STREQ(out.GetString(), "hi");
    EXPECT_EQ(array.GetArrayElement(3, out), -1);
    EXPECT_EQ(out.GetType(), Variant::TypeVoid);
    const Variant* pointers[] = {&items[1], &items[0]};
    Variant second;
    EXPECT_EQ(second.SetArray(pointers, 2), Variant::TypeArray);
    EXPECT_EQ(second.GetArrayCount(), 2u);
    Variant empty;
    empty.SetArray(items, 0);
    EXPECT_EQ(empty.GetArrayCount(), 0u);
    std::vector<uint8_t> packed = Packed(empty);
    EXPECT_EQ(packed.size(), 12u);
    Variant back;
    EXPECT_EQ(back.Unpack(packed.data(), 12), NX::NX_OK);
    EXPECT_EQ(back.GetType(), Variant::TypeArray);
}

TEST(Variant, MalformedArrayWalksEndWithoutReadingPastTheBytes)
{
    nxtest::AssertionCapture assertions;
    // An array payload whose second element claims 4 bytes, and one whose element runs past the
    // end.
    std::vector<uint8_t> payload = Header(13, 1, 2);
    payload.push_back(7);
    std::vector<uint8_t> bad = Header(4, 1, 2);
    payload.insert(payload.end(), bad.begin(), bad.end());
    std::vector<uint8_t> bytes = Header(12 + static_cast<uint32_t>(payload.size()), 1, 16);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    Variant v;
    ASSERT_EQ(v.Unpack(bytes.data(), static_cast<uint32_t>(bytes.size())), NX::NX_OK);
    EXPECT_EQ(v.GetArrayCount(), 1u);
    EXPECT_TRUE(assertions.Contains("Variant", 1910));
    Variant out;
    EXPECT_EQ(v.GetArrayElement(1, out), -1);
    EXPECT_EQ(v.GetArrayElement(0, out), 0);
    EXPECT_EQ(out.GetInt8(), 7);

    std::vector<uint8_t> longer = Header(100, 1, 2);
    std::vector<uint8_t> bytes2 = Header(12 + 12, 1, 16);
    bytes2.insert(bytes2.end(), longer.begin(), longer.end());
    Variant w;
    ASSERT_EQ(w.Unpack(bytes2.data(), static_cast<uint32_t>(bytes2.size())), NX::NX_OK);
    EXPECT_EQ(w.GetArrayCount(), 0u);
    EXPECT_EQ(w.GetArrayElement(0, out), -1);
}

TEST(Variant, CopiesAreDeepExceptForPointers)
{
    const char bytes[] = "xyz";
    Variant binary;
    binary.SetBinary(bytes, 3);
    Variant copy(binary);
    uint32_t size = 0;
    static_cast<char*>(copy.GetWritableData(size))[0] = 'Q';
    EXPECT_EQ(static_cast<const char*>(binary.GetData(size))[0], 'x');
    char outside[] = "abc";
    Variant pointer;
    pointer.SetPointer(outside, 3);
    Variant pointerCopy(pointer);
    EXPECT_EQ(pointerCopy.GetData(size), outside);
    EXPECT_TRUE(pointerCopy == pointer);
}

TEST(Variant, OrderingTable)
{
    nxtest::AssertionCapture assertions;
    Variant v, b, ab, bs, i32, u64, d;
    b.SetBool(false);
    EXPECT_TRUE(v < b);
    EXPECT_FALSE(b < v);
    ab.SetString("ab");
    bs.SetString("b");
    EXPECT_TRUE(bs < ab);
    EXPECT_FALSE(ab < bs);
    i32.SetInt32(-1);
    u64.SetUInt64(0);
    EXPECT_TRUE(i32 < u64);
    EXPECT_TRUE(assertions.Contains("Variant", 416));
    i32.SetInt32(1);
    d.SetDouble(1.5);
    EXPECT_TRUE(i32 < d);
    EXPECT_FALSE(d < i32);
    EXPECT_FALSE(ab < ab);
    Variant x;
    x.SetInt32(1);
    EXPECT_TRUE(x == i32);
    EXPECT_FALSE(x == d);
}

TEST(VariantEx, StringValuesParseTheirText)
{
    VariantEx v;
    v.SetString(NX::String("TRUE"));
    EXPECT_TRUE(v.GetBool());
    v.SetString(NX::String("yes"));
    EXPECT_FALSE(v.GetBool());
    v.SetString(NX::String("300"));
    EXPECT_EQ(v.GetInt8(), 44);
    EXPECT_EQ(v.GetInt32(), 300);
    v.SetString(NX::String("-1"));
    EXPECT_EQ(v.GetUInt64(), 18446744073709551615ull);
    EXPECT_EQ(v.GetUInt32(), 4294967295u);
    v.SetString(NX::String("0.25"));
    EXPECT_DOUBLE_EQ(v.GetDouble(), 0.25);
}

TEST(VariantEx, TextForms)
{
    VariantEx v;
    EXPECT_STREQ(v.ToString().GetString(), "<empty>");
    v.SetUInt64(255);
    EXPECT_STREQ(v.ToString().GetString(), "FF");
    v.SetBool(true);
    EXPECT_STREQ(v.ToString().GetString(), "true");
    v.SetInt32(-4);
    EXPECT_STREQ(v.ToString().GetString(), "-4");
    v.SetDouble(0.5);
    EXPECT_STREQ(v.ToString().GetString(), "0.500000");
    VariantEx empty;
    empty.SetArray(NX::Array<VariantEx>());
    EXPECT_STREQ(empty.ToString().GetString(), "<empty array>");
    NX::Array<VariantEx> items;
    items.SetCount(2);
    items[0].SetBool(true);
    items[1].SetBool(false);
    VariantEx array;
    array.SetArray(items);
    EXPECT_STREQ(array.ToString().GetString(), "array(2):\n  [0] true\n  [1] false");
    VariantEx text;
    text.SetString(NX::String("a<b&\"c\"'"));
    EXPECT_STREQ(text.ToXmlString().GetString(), "a&lt;b&amp;&quot;c&quot;&apos;");
}

TEST(VariantEx, CopiesShareThePayloadBuffer)
{
    NX::RCPtr<NX::LIBuffer> bytes = NX::LByteBuffer::Create(4, 0, 1);
    memcpy(bytes->GetData(), "abcd", 4);
    VariantEx first;
    EXPECT_EQ(first.SetBuffer(bytes), Variant::TypeBinary);
    VariantEx second;
    second = first;
    EXPECT_EQ(second.GetBufferRCPtr().Get(), first.GetBufferRCPtr().Get());
    second.RefreshBuffer(8);
    EXPECT_EQ(first.GetBufferRCPtr()->GetSize(), 8u);
    static_cast<char*>(second.GetBufferRCPtr()->GetData())[0] = 'Z';
    EXPECT_EQ(static_cast<const char*>(first.GetBufferRCPtr()->GetData())[0], 'Z');
    VariantEx number;
    number.SetInt32(1);
    EXPECT_THROW(number.GetBufferRCPtr(), std::runtime_error);
    EXPECT_EQ(first.SetBuffer(NX::RCPtr<NX::LIBuffer>()), Variant::TypeVoid);
}

TEST(VariantEx, PackIntoMakesOrGrowsTheBuffer)
{
    VariantEx v;
    v.SetInt32(7);
    NX::RCPtr<NX::LIBuffer> buffer;
    EXPECT_EQ(v.PackInto(buffer, 4), 16);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->GetSize(), 20u);
    Variant back;
    EXPECT_EQ(back.Unpack(static_cast<char*>(buffer->GetData()) + 4, 16), NX::NX_OK);
    EXPECT_EQ(back.GetInt32(), 7);
}

TEST(VariantEx, OrderingAndArraysOfOtherTypes)
{
    nxtest::AssertionCapture assertions;
    VariantEx empty, i, d, s1, s2;
    i.SetInt32(3);
    d.SetDouble(2.5);
    s1.SetString(NX::String("same"));
    s2.SetString(NX::String("same"));
    EXPECT_EQ(VariantEx::Compare(empty, i), -1);
    EXPECT_EQ(VariantEx::Compare(s1, s2), 0);
    EXPECT_EQ(VariantEx::Compare(i, d), 1);
    NX::Array<VariantEx> out;
    EXPECT_EQ(i.GetArray(out), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(empty.GetArray(out), NX::NX_OK);
    EXPECT_EQ(out.GetCount(), 0);
}

} // namespace variant_test
