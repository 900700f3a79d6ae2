// The framework's string: sharing, assignment limits, cutting, trimming, splitting, the writable
// state, formatting, binary text and the 16-bit form with its conversions.
#include "TestSupport/NXTestSupport.h"
#include "Utilities/Storage/ConvertUTF.h"
#include "Utilities/Storage/StringT.h"

#include <gtest/gtest.h>

namespace string_test {

using NX::String;

std::string S(const String& s)
{
    return s.GetString();
}

TEST(String, EmptyStringsShareOneStore)
{
    const String a;
    const String b("");
    const String c(static_cast<const char*>(nullptr));
    EXPECT_EQ(a.GetBuffer().Get(), String::GetEmptyString()->GetBuffer().Get());
    EXPECT_EQ(b.GetBuffer().Get(), a.GetBuffer().Get());
    EXPECT_EQ(c.GetBuffer().Get(), a.GetBuffer().Get());
    const String nul('\0');
    EXPECT_NE(nul.GetBuffer().Get(), a.GetBuffer().Get());
    EXPECT_TRUE(nul.IsEmpty());
    EXPECT_EQ(String('x').GetLength(), 1u);
    const String copy(String("shared"));
    const String second(copy);
    EXPECT_EQ(copy.GetBuffer().Get(), second.GetBuffer().Get());
    EXPECT_EQ(copy.Compare(second, true), 0);
}

TEST(String, AssignCounts)
{
    const struct
    {
        const char* text;
        int count;
        const char* result;
    } cases[] = {{"abcdef", 3, "abc"},
                 {"abc", 0, ""},
                 {nullptr, 5, ""},
                 {"abc", -1, "abc"},
                 {"ab", 99, "ab"}};
    for (const auto& c : cases) {
        String s("zzz");
        s.Assign(c.text, c.count);
        EXPECT_EQ(S(s), c.result);
    }
}

TEST(String, MidLeftAndFind)
{
    const String s("abcdef");
    const struct
    {
        int start;
        int count;
        const char* result;
    } mids[] = {{1, 2, "bc"}, {-2, 5, "ef"}, {-8, 3, "a"}, {6, 1, ""}, {2, 0, ""}, {2, -1, "cdef"}};
    for (const auto& m : mids)
        EXPECT_EQ(S(s.Mid(m.start, m.count)), m.result) << m.start << "," << m.count;
    EXPECT_EQ(S(s.Mid(4)), "ef");
    EXPECT_EQ(S(s.Left(10)), "abcdef");
    EXPECT_EQ(S(s.Left(2)), "ab");
    EXPECT_EQ(S(String().Left(2)), "");
    EXPECT_EQ(String("abc").Find(String("")), 0);
    EXPECT_EQ(String("abc").Find(String("zz")), -1);
    EXPECT_EQ(String("abcabc").Find(String("ca")), 2);
    EXPECT_EQ(String("a/b/c").ReverseFind('/'), 3);
    EXPECT_EQ(String("abc").ReverseFind('/'), -1);
}

TEST(String, TrimAndTrimRight)
{
    EXPECT_EQ(S(String(" \t a b \r\n").Trim()), "a b");
    EXPECT_EQ(S(String(" \t\r\n ").Trim()), "");
    EXPECT_EQ(S(String("abxyyx").TrimRight(String("xy"))), "ab");
    EXPECT_EQ(S(String("abxyyx").TrimRight(String(""))), "abxyyx");
    EXPECT_EQ(S(String("").TrimRight(String("x"))), "");
}

TEST(String, SplitTable)
{
    const struct
    {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,,b", {"a", "", "b"}}, {",a", {"", "a"}}, {"a,", {"a"}}, {"abc", {"abc"}}, {"", {""}}};
    for (const auto& c : cases) {
        NX::StringArray out;
        out.Add(String("left over"));
        const int n = String(c.text).Split(out, String(","));
        std::vector<std::string> got;
        for (int i = 0; i < out.GetCount(); ++i)
            got.push_back(S(out[i]));
        EXPECT_EQ(n, static_cast<int>(c.pieces.size())) << c.text;
        EXPECT_EQ(got, c.pieces) << c.text;
    }
    NX::StringArray fromConstructor(String("x;y"), String(";"));
    EXPECT_EQ(fromConstructor.GetCount(), 2);
}

TEST(String, InsertAndRemove)
{
    nxtest::AssertionCapture assertions;
    const struct
    {
        int position;
        const char* result;
    } inserts[] = {{3, "abcX"}, {0, "Xabc"}, {1, "aXbc"}};
    for (const auto& i : inserts) {
        String s("abc");
        EXPECT_EQ(s.Insert(i.position, String("X")), NX::NX_OK);
        EXPECT_EQ(S(s), i.result);
    }
    String s("abc");
    EXPECT_EQ(s.Insert(4, String("X")), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(S(s), "abc");
    EXPECT_EQ(assertions.Count("StringT", 935), 1);
    EXPECT_EQ(s.Insert(1, "XYZ", 2), NX::NX_OK);
    EXPECT_EQ(S(s), "aXYbc");
    EXPECT_EQ(s.Insert(9, "Q", 1), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(assertions.Count("StringT", 879), 1);

    String r("abcdef");
    EXPECT_TRUE(r.Remove(1, 2));
    EXPECT_EQ(S(r), "adef");
    String r2("abcdef");
    EXPECT_FALSE(r2.Remove(4, 3));
    EXPECT_FALSE(r2.Remove(6, 0));
    EXPECT_EQ(S(r2), "abcdef");
    EXPECT_EQ(assertions.Count("StringT", 1000), 2);
}

TEST(String, ComparisonsTable)
{
    EXPECT_TRUE(String() == static_cast<const char*>(nullptr));
    EXPECT_TRUE(String() == "");
    EXPECT_FALSE(String("a") == static_cast<const char*>(nullptr));
    EXPECT_FALSE(String("a") == "");
    EXPECT_FALSE(String("abc") == String("abd"));
    EXPECT_TRUE(String("abc") == String("abc"));
    EXPECT_TRUE(String("ab") < String("b"));
    EXPECT_FALSE(String("b") < String("b"));
    EXPECT_EQ(String::CompareStrings("ABC", "abc", false), 0);
    EXPECT_LT(String::CompareStrings("ABC", "abc", true), 0);
    EXPECT_EQ(S(String("MiXeD").ToLower()), "mixed");
    EXPECT_EQ(String("42x").ToInt(), 42);
    EXPECT_DOUBLE_EQ(String("0.25").ToDouble(), 0.25);
}

TEST(String, WritableBufferLifecycle)
{
    nxtest::AssertionCapture assertions;
    String other("hello");
    String s(other);
    char* w = s.GetWritableBuffer(16);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w, "hello");
    EXPECT_EQ(w[15], 0);
    EXPECT_EQ(S(other), "hello");
    EXPECT_TRUE(s.HasUnshareableBuffer());
    EXPECT_EQ(s.GetWritableBuffer(4), nullptr);
    EXPECT_EQ(assertions.Count("StringT", 742), 1);
    const String before(s);
    EXPECT_NE(before.GetBuffer().Get(), s.GetBuffer().Get());
    strcpy(w, "hi");
    EXPECT_EQ(s.ReleaseWritableBuffer(), 0);
    EXPECT_EQ(S(s), "hi");
    EXPECT_EQ(s.GetBuffer()->GetSize(), 3u);
    EXPECT_FALSE(s.HasUnshareableBuffer());
    EXPECT_EQ(S(before), "hello");
    EXPECT_EQ(s.ReleaseWritableBuffer(), 1);

    String big("x");
    char* bw = big.GetWritableBuffer(16);
    strcpy(bw, "hello world");
    big.Assign("xyz", String::kNoLimit);
    EXPECT_EQ(S(big), "xyz");
    EXPECT_EQ(big.GetBuffer()->GetSize(), 16u);
    big.Assign("abcdefghijklmnopqrst", String::kNoLimit);
    EXPECT_EQ(S(big), "abcdefghijklmno");
    big.Empty();
    EXPECT_EQ(big.ReleaseWritableBuffer(), 0);
    EXPECT_EQ(big.GetBuffer().Get(), String::GetEmptyString()->GetBuffer().Get());
}

TEST(String, AppendingAndConcatenation)
{
    String a("abc");
    const String shared(a);
    a += String("def");
    EXPECT_EQ(S(a), "abcdef");
    EXPECT_EQ(S(shared), "abc");
    EXPECT_EQ(a.GetBuffer()->GetSize(), 7u);
    a += a;
    EXPECT_EQ(S(a), "abcdefabcdef");
    EXPECT_EQ(S(String("x") + String("y")), "xy");
    a += String();
    EXPECT_EQ(a.GetLength(), 12u);
}

TEST(StringFormatting, FormatCutsAtTheWorkBuffer)
{
    const std::string longText(20000, 'q');
    const String s = String::Format("%s", longText.c_str());
    EXPECT_EQ(s.GetLength(), 16383u);
    String t;
    t.SetFormatted("%d-%s", 7, "x");
    EXPECT_EQ(S(t), "7-x");
}

TEST(StringFormatting, FixedPointAndFloat)
{
    EXPECT_EQ(S(String::FormatFixedPoint(7u, 3)), ".007");
    EXPECT_EQ(S(String::FormatFixedPoint(12345u, 0)), "12345");
    EXPECT_EQ(S(String::FormatFixedPoint(12345u, 2)), "123.45");
    EXPECT_EQ(S(String::FormatFixedPoint(100u, 2)), "1.00");
    EXPECT_EQ(S(String::FormatFixedPoint(0u, 2)), ".00");
    EXPECT_EQ(S(String::FormatFixedPoint(-5, 2)), "-.05");
    EXPECT_EQ(S(String::FormatFixedPoint(-12345LL, 2)), "-123.45");
    EXPECT_EQ(S(String::FormatFixedPoint(-3, 0)), "-3");
    EXPECT_EQ(S(String::FormatFloat(1.5, -1)), "1.500000");
    EXPECT_EQ(S(String::FormatFloat(1.5f, 0)), "2");
    EXPECT_EQ(S(String::FormatFloat(2.25, 1)), "2.2");
}

TEST(StringFormatting, ReplaceSplitFirstTokenReverse)
{
    String s("a.b.c");
    const String shared(s);
    s.ReplaceChars(".", '_');
    EXPECT_EQ(S(s), "a_b_c");
    EXPECT_EQ(S(shared), "a.b.c");
    s.ReplaceChars("_", 0);
    EXPECT_EQ(S(s), "a_b_c");
    String token("  one two three");
    const String rest = String::SplitFirstToken(token, " ");
    EXPECT_EQ(S(token), "one");
    EXPECT_EQ(S(rest), "two three");
    String last("solo");
    EXPECT_EQ(S(String::SplitFirstToken(last, " ")), "");
    EXPECT_EQ(S(last), "solo");
    EXPECT_EQ(S(String::Reverse(String("abc"))), "cba");
    EXPECT_EQ(S(String::Reverse(String("a\xC3\xA9z"))), "z\xC3\xA9"
                                                        "a");
}

TEST(StringFormatting, BinaryDataAsText)
{
    const unsigned char two[] = {0x0A, 0xFF};
    EXPECT_EQ(S(String::EncodeBinaryData(0, two, 2)), "0AFF");
    const unsigned char abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(S(String::EncodeBinaryData(1, abc, 1)), "YQ==");
    EXPECT_EQ(S(String::EncodeBinaryData(1, abc, 2)), "YWI=");
    EXPECT_EQ(S(String::EncodeBinaryData(1, abc, 3)), "YWJj");
    EXPECT_EQ(S(String::EncodeBinaryData(2, abc, 3)), "");

    nxtest::TraceCapture trace;
    NX::RCPtr<NX::LIBuffer> buffer;
    EXPECT_EQ(String::DecodeBinaryData(String("0aFf"), 0, buffer, 0), NX::NX_OK);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(static_cast<unsigned char*>(buffer->GetData())[0], 0x0A);
    EXPECT_EQ(static_cast<unsigned char*>(buffer->GetData())[1], 0xFF);
    EXPECT_EQ(String::DecodeBinaryData(String("abc"), 0, buffer, 0), NX::NX_E_FAIL);
    EXPECT_EQ(String::DecodeBinaryData(String("zz"), 0, buffer, 0), NX::NX_E_FAIL);
    EXPECT_EQ(trace.Lines(),
              (std::vector<std::string>{"Invalid String passed to StringT::DecodeBinaryData",
                                        "Invalid String passed to StringT::DecodeBinaryData"}));
    NX::RCPtr<NX::LIBuffer> b64;
    EXPECT_EQ(String::DecodeBinaryData(String("YWI="), 1, b64, 2), NX::NX_OK);
    EXPECT_EQ(b64->GetSize(), 4u);
    EXPECT_EQ(memcmp(static_cast<char*>(b64->GetData()) + 2, "ab", 2), 0);
    EXPECT_EQ(String::DecodeBinaryData(String("YWJ"), 1, b64, 0), NX::NX_E_FAIL);
    const NX::LIBuffer* before = b64.Get();
    const uint32_t sizeBefore = b64->GetSize();
    EXPECT_EQ(String::DecodeBinaryData(String("00"), 2, b64, 0), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(b64.Get(), before);
    EXPECT_EQ(b64->GetSize(), sizeBefore);
}

TEST(String16, ConversionsBothWays)
{
    const String utf8("a\xC3\xA9\xF0\x9F\x98\x80");
    const NX::String16 wide(utf8);
    ASSERT_EQ(wide.GetLength(), 4u);
    EXPECT_EQ(wide.GetString()[1], 0xE9);
    EXPECT_EQ(wide.GetString()[2], 0xD83D);
    EXPECT_EQ(wide.GetString()[3], 0xDE00);
    EXPECT_EQ(S(String(wide)), S(utf8));
    NX::String16 empty;
    EXPECT_EQ(NX::MakeUTF16Buffer(empty, "", -1), NX::NX_OK);
    EXPECT_EQ(empty.GetLength(), 0u);
    NX::String16 bad;
    EXPECT_EQ(NX::MakeUTF16Buffer(bad, "a\xC0\x80", -1), NX::NX_E_FAIL);
    const uint32_t utf32[] = {0x61, 0x1F600, 0};
    String fromWide32;
    EXPECT_EQ(NX::MakeUTF8BufferFromUTF32(fromWide32, utf32, -1), NX::NX_OK);
    EXPECT_EQ(S(fromWide32), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(S(String(NX::String16::FormatFixedPoint(12345, 2))), "123.45");
    EXPECT_THROW(NX::String16::Format(wide.GetString()), std::domain_error);
}

TEST(UnicodeConversion, EdgeCasesTable)
{
    {
        const NX::Utf8 cut[] = {0xE2, 0x82};
        const NX::Utf8* s = cut;
        NX::Utf16 out[4];
        NX::Utf16* t = out;
        EXPECT_EQ(NX::Utf8ToUtf16(&s, cut + 2, &t, out + 4, NX::StrictConversion),
                  NX::SourceExhausted);
        EXPECT_EQ(s, cut);
    }
    {
        const NX::Utf8 overlong[] = {0xC0, 0x80};
        const NX::Utf8* s = overlong;
        NX::Utf16 out[4];
        NX::Utf16* t = out;
        EXPECT_EQ(NX::Utf8ToUtf16(&s, overlong + 2, &t, out + 4, NX::LenientConversion),
                  NX::SourceIllegal);
        const NX::Utf8 surrogate[] = {0xED, 0xA0, 0x80};
        s = surrogate;
        t = out;
        EXPECT_EQ(NX::Utf8ToUtf16(&s, surrogate + 3, &t, out + 4, NX::LenientConversion),
                  NX::SourceIllegal);
    }
    {
        const NX::Utf32 face[] = {0x1F600};
        const NX::Utf32* s = face;
        NX::Utf16 out[2] = {0, 0};
        NX::Utf16* t = out;
        EXPECT_EQ(NX::Utf32ToUtf16(&s, face + 1, &t, out + 2, NX::StrictConversion),
                  NX::ConversionOk);
        EXPECT_EQ(out[0], 0xD83D);
        EXPECT_EQ(out[1], 0xDE00);
        s = face;
        t = out;
        EXPECT_EQ(NX::Utf32ToUtf16(&s, face + 1, &t, out + 1, NX::StrictConversion),
                  NX::TargetExhausted);
        EXPECT_EQ(t, out);
    }
    {
        const NX::Utf16 lone[] = {0xDC00};
        const NX::Utf16* s = lone;
        NX::Utf32 out[1];
        NX::Utf32* t = out;
        EXPECT_EQ(NX::Utf16ToUtf32(&s, lone + 1, &t, out + 1, NX::LenientConversion),
                  NX::ConversionOk);
        EXPECT_EQ(out[0], 0xDC00u);
        s = lone;
        t = out;
        EXPECT_EQ(NX::Utf16ToUtf32(&s, lone + 1, &t, out + 1, NX::StrictConversion),
                  NX::SourceIllegal);
    }
    {
        const NX::Utf32 big[] = {0x110000};
        const NX::Utf32* s = big;
        NX::Utf8 out[4] = {0, 0, 0, 0};
        NX::Utf8* t = out;
        EXPECT_EQ(NX::Utf32ToUtf8(&s, big + 1, &t, out + 4, NX::LenientConversion),
                  NX::SourceIllegal);
        EXPECT_EQ(t - out, 3);
        EXPECT_EQ(out[0], 0xEF);
        EXPECT_EQ(out[1], 0xBF);
        EXPECT_EQ(out[2], 0xBD);
    }
    const NX::Utf8 legal[] = {0xF0, 0x9F, 0x98, 0x80};
    EXPECT_TRUE(NX::IsLegalUtf8Sequence(legal, legal + 4));
    EXPECT_FALSE(NX::IsLegalUtf8Sequence(legal, legal + 3));
}

} // namespace string_test
