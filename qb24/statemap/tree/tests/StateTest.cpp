// State values: sharing rules, the byte layouts of the builders, the factory's default states and
// the reset of the change header.
#include "TreeCoreTestSupport.h"

#include "statemap/tree/State.h"
#include "statemap/tree/TranslatorFactory.h"

#include <QColor>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace treecore_test {

namespace {

QByteArray bytesOf(const State& s)
{
    return s.data() ? QByteArray(reinterpret_cast<const char*>(s.data()), s.size()) : QByteArray();
}

QByteArray textAt(const State& s, int offset, int field)
{
    const char* p = reinterpret_cast<const char*>(s.data()) + offset;
    return QByteArray(p, static_cast<int>(strnlen(p, static_cast<size_t>(field))));
}

} // namespace

TEST(State, CopiesShareThePayloadAndOutliveTheOriginal)
{
    uint8_t* p = nullptr;
    auto original = std::make_unique<State>(15, 3, p);
    p[0] = 'x';
    p[1] = 'y';
    p[2] = 'z';
    State copy(*original);
    EXPECT_EQ(copy.data(), original->data());
    State assigned;
    assigned = copy;
    EXPECT_EQ(assigned.data(), original->data());
    original.reset();
    EXPECT_EQ(bytesOf(copy), QByteArray("xyz"));
    EXPECT_EQ(copy.type(), 15);

    // Copies made and dropped on many threads at once leave the payload intact.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([copy] {
            for (int i = 0; i < 20000; ++i) {
                State local(copy);
                State other;
                other = local;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(bytesOf(copy), QByteArray("xyz"));
}

TEST(State, InvalidStateAndByteComparison)
{
    State invalid;
    EXPECT_EQ(invalid.type(), -1);
    EXPECT_EQ(invalid.size(), 0);
    EXPECT_EQ(invalid.data(), nullptr);
    EXPECT_FALSE(invalid.isValid());
    EXPECT_TRUE(invalid.sameContent(State()));

    const State a = State::makeString("ab", true);
    const State b = State::makeString("ab", true);
    EXPECT_NE(a.data(), b.data());
    EXPECT_TRUE(a.sameContent(b));
    EXPECT_FALSE(a.sameContent(State::makeString("ab", false)));
    EXPECT_FALSE(a.sameContent(State::makeString("abc", true)));
    State retyped(a);
    retyped.setType(27);
    EXPECT_FALSE(a.sameContent(retyped));
    EXPECT_EQ(a.type(), 8); // the copy's type change left the original alone

    // Reads outside the payload answer 0 instead of reading past it.
    EXPECT_EQ(a.read<int32_t>(2), 0);
    EXPECT_EQ(a.read<int32_t>(-1), 0);
    EXPECT_EQ(invalid.read<double>(0), 0.0);
}

TEST(State, DeepCopyOwnsItsBytes)
{
    const State source = State::makeInteger(0, 10);
    uint8_t* p = nullptr;
    const State copy = State::deepCopy(source, &p);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(copy.data(), source.data());
    EXPECT_TRUE(copy.sameContent(source));
    p[24] = 9;
    EXPECT_EQ(source.read<int32_t>(24), 0);
}

// Byte layouts of the builders: type, size and the fields at their offsets.
struct BuilderCase
{
    const char* name;
    std::function<State()> build;
    int32_t type;
    int32_t size;
    std::function<void(const State&)> check;
};

class StateBuilders : public ::testing::TestWithParam<BuilderCase>
{
};

TEST_P(StateBuilders, Layout)
{
    const BuilderCase& c = GetParam();
    const State s = c.build();
    EXPECT_EQ(s.type(), c.type);
    EXPECT_EQ(s.size(), c.size);
    if (c.check)
        c.check(s);
}

void expectHeader(const State& s, uint8_t takeOverFlag)
{
    EXPECT_EQ(s.read<int32_t>(0), 0);
    EXPECT_EQ(s.read<int32_t>(4), 0);
    EXPECT_EQ(s.read<uint8_t>(8), 0);
    EXPECT_EQ(s.read<uint8_t>(9), 1);
    EXPECT_EQ(s.read<uint8_t>(10), takeOverFlag);
    EXPECT_EQ(s.read<uint8_t>(11), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Builders, StateBuilders,
    ::testing::Values(
        BuilderCase{"StringResend", [] { return State::makeString("ab", true); }, 8, 4,
                    [](const State& s) { EXPECT_EQ(bytesOf(s), QByteArray("ab\x01\x01", 4)); }},
        BuilderCase{"StringNoResend", [] { return State::makeString(std::string("ab"), false); }, 8,
                    4, [](const State& s) { EXPECT_EQ(bytesOf(s), QByteArray("ab\x00\x01", 4)); }},
        BuilderCase{
            "StringFromQString", [] { return State::makeString(QStringLiteral("\u00c4"), false); },
            8, 4, [](const State& s) { EXPECT_EQ(bytesOf(s), QByteArray("\xc3\x84\x00\x01", 4)); }},
        BuilderCase{"StringFromBytes", [] { return State::makeStringFromBytes("xyz", 2, true); }, 8,
                    4, [](const State& s) { EXPECT_EQ(bytesOf(s), QByteArray("xy\x01\x01", 4)); }},
        BuilderCase{"EmptyString", [] { return State::createEmptyString(); }, 8, 2,
                    [](const State& s) { EXPECT_EQ(bytesOf(s), QByteArray("\x00\x01", 2)); }},
        BuilderCase{"IntegerInRange", [] { return State::makeInteger(5, 10); }, 10, 48,
                    [](const State& s) {
                        expectHeader(s, 1);
                        EXPECT_EQ(s.read<int32_t>(24), 5);
                        EXPECT_EQ(s.read<int32_t>(28), 0);
                        EXPECT_EQ(s.read<int32_t>(32), 5);
                        EXPECT_EQ(s.read<int32_t>(36), 5);
                        EXPECT_EQ(s.read<int32_t>(40), 10);
                    }},
        BuilderCase{"IntegerNegativeRange", [] { return State::makeInteger(-10, -5); }, 10, 48,
                    [](const State& s) { EXPECT_EQ(s.read<int32_t>(24), -5); }},
        BuilderCase{"IntegerMinimumWins", [] { return State::createIntegerWithValue(7, 10, 5); },
                    10, 48,
                    [](const State& s) {
                        EXPECT_EQ(s.read<int32_t>(24), 10);
                        EXPECT_EQ(s.read<int32_t>(28), 7);
                        EXPECT_EQ(s.read<int32_t>(32), 10);
                    }},
        BuilderCase{"ChildList",
                    [] {
                        return State::makeChildList({"A", "BC"});
                    },
                    6, 33,
                    [](const State& s) {
                        EXPECT_EQ(s.read<int32_t>(0), 2);
                        EXPECT_EQ(s.read<int32_t>(4), 2);
                        EXPECT_EQ(textAt(s, 8, 2), QByteArray("A"));
                        EXPECT_EQ(s.read<int32_t>(10), 4);
                        EXPECT_EQ(s.read<int32_t>(14), 0);
                        EXPECT_EQ(s.read<int32_t>(18), 3);
                        EXPECT_EQ(textAt(s, 22, 3), QByteArray("BC"));
                        EXPECT_EQ(s.read<int32_t>(25), 4);
                        EXPECT_EQ(s.read<int32_t>(29), 0);
                    }},
        BuilderCase{"ChildListUtf8",
                    [] { return State::makeChildList({QStringLiteral("\u00c4rger")}); }, 6,
                    4 + 13 + 6, [](const State& s) { EXPECT_EQ(s.read<int32_t>(4), 7); }},
        BuilderCase{"EmptyChildList", [] { return State::makeEmptyChildList(); }, 6, 4,
                    [](const State& s) { EXPECT_EQ(s.read<int32_t>(0), 0); }},
        BuilderCase{"TwoState", [] { return State::makeTwoState(true, false, "Off", "On", true); },
                    1, 160,
                    [](const State& s) {
                        expectHeader(s, 1);
                        EXPECT_EQ(s.read<uint8_t>(24), 1);
                        EXPECT_EQ(s.read<uint8_t>(25), 0);
                        EXPECT_EQ(s.read<uint8_t>(27), 1);
                        EXPECT_EQ(textAt(s, 28, 32), QByteArray("Off"));
                        EXPECT_EQ(textAt(s, 60, 32), QByteArray("On"));
                        EXPECT_EQ(textAt(s, 92, 64), QByteArray("Unassigned"));
                        EXPECT_EQ(s.read<int32_t>(156), 1);
                    }},
        BuilderCase{"TwoStateLongTextsCutOnCharacters",
                    [] {
                        // 15 two-byte letters then one more: 32 bytes, cut to 30 (not 31, which
                        // would split a letter).
                        return State::makeTwoState(
                            false, false,
                            "\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4"
                            "\u00e4\u00e4\u00e4\u00e4\u00e4",
                            "0123456789012345678901234567890123456789", false);
                    },
                    1, 160,
                    [](const State& s) {
                        EXPECT_EQ(textAt(s, 28, 32).size(), 30);
                        EXPECT_EQ(textAt(s, 60, 32), QByteArray("0123456789012345678901234567890"));
                        EXPECT_EQ(s.read<int32_t>(156), 0);
                    }},
        BuilderCase{"HoldButton", [] { return State::createHoldButton("Up", "Down"); }, 2, 160,
                    [](const State& s) { EXPECT_EQ(textAt(s, 60, 32), QByteArray("Down")); }},
        BuilderCase{"ActionTrigger", [] { return State::makeActionTrigger("Idle", "Go"); }, 3, 160,
                    [](const State& s) {
                        EXPECT_EQ(s.read<uint8_t>(24), 0);
                        EXPECT_EQ(s.read<uint8_t>(27), 0);
                        EXPECT_EQ(textAt(s, 28, 32), QByteArray("Idle"));
                    }},
        BuilderCase{"EmptyActionTrigger", [] { return State::createEmptyActionTrigger(); }, 3, 160,
                    [](const State& s) { EXPECT_EQ(textAt(s, 28, 32), QByteArray()); }},
        BuilderCase{"StringListFromList",
                    [] {
                        return State::makeStringList(2, 1, {"a", "", "xyz"}, false);
                    },
                    4, 48 + 12 + 2 + 1 + 4,
                    [](const State& s) {
                        EXPECT_EQ(s.read<int32_t>(0), 0);
                        EXPECT_EQ(s.read<uint8_t>(9), 1);
                        EXPECT_EQ(s.read<uint8_t>(10), 0);
                        EXPECT_EQ(s.read<int32_t>(24), 3);
                        EXPECT_EQ(s.read<int32_t>(28), 1);
                        EXPECT_EQ(s.read<int32_t>(32), 2);
                        EXPECT_EQ(s.read<uint8_t>(40), 0);
                        EXPECT_EQ(s.read<int32_t>(44), 48);
                        EXPECT_EQ(s.read<int32_t>(48), 60);
                        EXPECT_EQ(s.read<int32_t>(52), 62);
                        EXPECT_EQ(s.read<int32_t>(56), 63);
                        EXPECT_EQ(textAt(s, 63, 4), QByteArray("xyz"));
                    }},
        BuilderCase{"StringListWithExtension",
                    [] { return State::makeStringList(QStringList{"q"}, 8); }, 4, 48 + 8 + 4 + 2,
                    [](const State& s) {
                        EXPECT_EQ(s.read<int32_t>(44), 56);
                        EXPECT_EQ(s.read<int32_t>(56), 60);
                        EXPECT_EQ(s.read<uint8_t>(40), 1);
                        EXPECT_EQ(s.read<int64_t>(48), 0);
                    }},
        BuilderCase{
            "StringListBytesWithoutLastTerminator",
            [] { return State::makeStringListFromBytes(0, 0, QByteArray("a\0b", 3), 0, true); }, 4,
            48 + 8 + 4, [](const State& s) { EXPECT_EQ(s.read<int32_t>(24), 2); }},
        BuilderCase{"NormalizedFloat",
                    [] {
                        return State::createNormalizedFloatWithCurve("%.1f dB", 3, 8, 0.25f, 0.5f,
                                                                     -10.f, 6.f, 0.1f);
                    },
                    0, 96,
                    [](const State& s) {
                        expectHeader(s, 1);
                        EXPECT_EQ(s.read<double>(16), 0.0);
                        EXPECT_EQ(s.read<float>(24), 0.25f);
                        EXPECT_EQ(s.read<float>(28), 0.5f);
                        EXPECT_EQ(s.read<float>(32), 0.25f);
                        EXPECT_EQ(s.read<float>(36), 0.5f);
                        EXPECT_EQ(s.read<float>(40), -10.f);
                        EXPECT_EQ(s.read<float>(44), 6.f);
                        EXPECT_EQ(s.read<float>(48), 0.1f);
                        EXPECT_EQ(s.read<int32_t>(52), 3);
                        EXPECT_EQ(textAt(s, 56, 32), QByteArray("%.1f dB"));
                        EXPECT_EQ(s.read<int64_t>(88), 0);
                    }},
        BuilderCase{"DeltaAction", [] { return State::makeDeltaAction(); }, 7, 32,
                    [](const State& s) {
                        expectHeader(s, 1);
                        EXPECT_EQ(s.read<float>(24), 0.f);
                    }},
        BuilderCase{"Time", [] { return State::makeTime(); }, 12, 20,
                    [](const State& s) { EXPECT_EQ(bytesOf(s), QByteArray(20, '\0')); }},
        BuilderCase{"Meter", [] { return State::makeMeter(); }, 13, 32,
                    [](const State& s) {
                        expectHeader(s, 1);
                        EXPECT_EQ(s.read<uint8_t>(24), 0);
                    }},
        BuilderCase{"Double", [] { return State::makeDouble(); }, 14, 8,
                    [](const State& s) { EXPECT_EQ(s.read<double>(0), 0.0); }},
        BuilderCase{
            "Color", [] { return State::createColor(QColor(1, 2, 3, 4)); }, 16, 4,
            [](const State& s) { EXPECT_EQ(bytesOf(s), QByteArray("\x04\x01\x02\x03", 4)); }},
        BuilderCase{
            "Url", [] { return State::makeUrl(QUrl("http://a/b"), true, false); }, 27, 12,
            [](const State& s) { EXPECT_EQ(bytesOf(s), QByteArray("http://a/b\x01\x00", 12)); }},
        BuilderCase{"EmptyUrl", [] { return State::makeUrl(QUrl()); }, 27, 2,
                    [](const State& s) { EXPECT_EQ(bytesOf(s), QByteArray("\x00\x01", 2)); }}),
    [](const ::testing::TestParamInfo<BuilderCase>& info) { return std::string(info.param.name); });

TEST(State, NormalizedFloatFormatLimit)
{
    LogCapture log;
    const std::string format31(31, 'f');
    const State kept = State::makeNormalizedFloat(format31.c_str(), 0, nullptr, 0, 0, 0, 1, 0);
    EXPECT_EQ(textAt(kept, 56, 32), QByteArray::fromStdString(format31));
    EXPECT_TRUE(log.messages().empty());

    const std::string format32(32, 'g');
    uint8_t* ext = nullptr;
    const State dropped = State::makeNormalizedFloat(format32.c_str(), 4, &ext, 0, 0, 0, 1, 0);
    EXPECT_EQ(dropped.size(), 92);
    EXPECT_EQ(ext, dropped.data());
    EXPECT_EQ(dropped.read<uint8_t>(56), 0);
    EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("Error: Format string to long ( %1 )")
                                               .arg(QString::fromStdString(format32))));
}

namespace {
class PlainFactory : public TranslatorFactory
{
public:
    Translator* createTranslator(Property*, int32_t) override { return nullptr; }
};
} // namespace

TEST(TranslatorFactoryDefaults, DefaultStates)
{
    zul::refptr<PlainFactory> factory(new PlainFactory);
    struct Case
    {
        int32_t code;
        State expected;
    };
    const Case cases[] = {
        {0, State::makeNormalizedFloat("%.0f", 0, nullptr, 0, 0, 0, 1, 0)},
        {1, State::makeTwoState(false, false, "No", "Yes", false)},
        {3, State::makeActionTrigger("Off", "On")},
        {4, State::makeStringList(QStringList(), 0)},
        {7, State::makeDeltaAction()},
        {8, State::createEmptyString()},
        {10, State::createIntegerWithValue(0, -16777216, 16777216)},
        {27, State::makeUrl(QUrl(), false, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_TRUE(factory->createDefaultState(c.code).sameContent(c.expected));
    }
    for (int32_t code : {2, 5, 6, 9, 11, 22, 26, 28, -1, -10, 1016}) {
        SCOPED_TRACE(code);
        const State s = factory->createDefaultState(code);
        EXPECT_EQ(s.type(), -1);
        EXPECT_EQ(s.size(), 0);
        EXPECT_EQ(s.data(), nullptr);
    }
}

TEST(TranslatorFactoryDefaults, ClearChangeHeader)
{
    zul::refptr<PlainFactory> factory(new PlainFactory);
    // Every byte 0xAA, then reset; the table lists what each kind's reset leaves.
    struct Case
    {
        int32_t type;
        int32_t size;
        QByteArray headerAfter; // bytes 0..11
        bool clearsTrueCount;
    };
    const QByteArray untouched(12, '\xAA');
    const QByteArray full = QByteArray(8, '\0') + QByteArray("\xAA\xAA\x01\x00", 4);
    const QByteArray wordsOnly = QByteArray(8, '\0') + QByteArray(4, '\xAA');
    const Case cases[] = {
        {0, 88, full, false},
        {11, 96, full, false},
        {7, 32, full, false},
        {1, 160, full, true},
        {2, 160, full, true},
        {3, 160, full, true},
        {4, 60, wordsOnly, false},
        {10, 48, untouched, false},
        {8, 20, untouched, false},
        {1, 10, QByteArray(8, '\0') + QByteArray(2, '\xAA'), false}, // too short: only what fits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " size " << c.size);
        uint8_t* p = nullptr;
        State s(c.type, c.size, p);
        std::memset(p, 0xAA, static_cast<size_t>(c.size));
        factory->clearChangeHeader(s, p);
        EXPECT_EQ(bytesOf(s).left(12), c.headerAfter.left(c.size));
        if (c.size >= 160) {
            EXPECT_EQ(s.read<uint32_t>(156), c.clearsTrueCount ? 0u : 0xAAAAAAAAu);
        }
    }
}

} // namespace treecore_test
