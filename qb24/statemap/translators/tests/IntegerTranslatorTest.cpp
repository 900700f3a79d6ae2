#include "NumericTranslatorsFixture.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cmath>
#include <limits>

namespace trnum {
namespace {

class IntegerTranslatorTest : public NumericTranslatorsTest
{
protected:
    zul::refptr<IntegerTranslator> integer(int32_t value, int32_t minimum, int32_t maximum,
                                           const std::string& path = "/Int")
    {
        return create<IntegerTranslator>(path,
                                         State::createIntegerWithValue(value, minimum, maximum));
    }
};

// Stepping with and without wrap-around, including overshoots of more than one range and ranges
// with nothing or one value to wrap within.
struct StepCase
{
    const char* name;
    int32_t minimum, maximum, value;
    bool increment;
    float diff, second,
        third; // incValue (diff, rangeMax, rangeMin) / decValue (diff, rangeMin, rangeMax)
    bool roundRobin;
    int32_t expected;
};

TEST_F(IntegerTranslatorTest, StepsWrapOrClampWithinTheRange)
{
    const StepCase cases[] = {
        {"small step wraps past the top", 0, 9, 9, true, 0.1f, 1, 0, true, 0},
        {"small step clamps at the top", 0, 9, 9, true, 0.1f, 1, 0, false, 9},
        {"small step wraps past the bottom", 0, 9, 0, false, 0.1f, 0, 1, true, 9},
        {"small step clamps at the bottom", 0, 9, 0, false, 0.1f, 0, 1, false, 0},
        {"half of a 0..10 controller range is 5 steps", 0, 100, 10, true, 0.5f, 10, 0, false, 15},
        {"controller range with an offset", 0, 100, 10, true, 0.5f, 12, 2, false, 15},
        {"overshoot of more than one range up", 0, 9, 5, true, 1.0f, 20, 0, true, 5},
        {"overshoot of more than one range down", 0, 9, 0, false, 1.0f, 0, 25, true, 5},
        {"negative range wraps", -5, -1, -1, true, 0.1f, 1, 0, true, -5},
        {"single-value range", 7, 7, 7, true, 0.1f, 1, 0, true, 7},
        {"empty range (minimum = maximum + 1) does not divide by zero", 5, 4, 5, true, 0.1f, 1, 0,
         true, 5},
        {"empty range (minimum above maximum) wrapping down", 5, 3, 5, false, 0.1f, 0, 1, true, 5},
        {"a step that is not a number counts as one", 0, 9, 3, true, std::nanf(""), 1, 0, false, 4},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = integer(c.value, c.minimum, c.maximum);
        if (c.increment)
            t->incValue(c.diff, c.second, c.third, c.roundRobin, false, 0.0);
        else
            t->decValue(c.diff, c.second, c.third, c.roundRobin, false, 0.0);
        EXPECT_EQ(t->unnormalizedValue(), c.expected);
        EXPECT_EQ(t->lastChangeType(), c.increment ? 1 : 2);
    }
}

TEST_F(IntegerTranslatorTest, ThreeArgumentIncrementFromQmlWrapsAround)
{
    auto t = integer(9, 0, 9);
    ASSERT_TRUE(QMetaObject::invokeMethod(t.get(), "incValue", Q_ARG(float, 0.1f),
                                          Q_ARG(float, 1.0f), Q_ARG(float, 0.0f)));
    EXPECT_EQ(t->unnormalizedValue(), 0);
    ASSERT_TRUE(QMetaObject::invokeMethod(t.get(), "decValue", Q_ARG(float, 0.1f),
                                          Q_ARG(float, 0.0f), Q_ARG(float, 1.0f)));
    EXPECT_EQ(t->unnormalizedValue(), 9);
}

TEST_F(IntegerTranslatorTest, NormalizedValueIsRoundedClampedAndOutOfRangeValuesAreLogged)
{
    struct Case
    {
        float x;
        int32_t expected;
        bool logged;
    } cases[] = {
        {0.5f, 5, false}, // 4.5 rounds away from zero
        {0.0f, 0, false}, {1.0f, 9, false}, {0.34f, 3, false},
        {1.5f, 9, true},  {-0.5f, 0, true}, {std::nanf(""), 0, true},
    };
    auto t = integer(2, 0, 9, "/Deck/Index");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        LogCapture log;
        startLog();
        t->setValue(c.x, 7, 4);
        EXPECT_EQ(t->unnormalizedValue(), c.expected);
        const auto requests = m_log.requests("/Deck/Index");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].type, IntegerTranslator::SetValueRequest);
        EXPECT_EQ(requests[0].at<int32_t>(0), 4); // change type
        EXPECT_EQ(requests[0].at<int32_t>(4), 7); // take-over type
        EXPECT_EQ(requests[0].at<int32_t>(8), c.expected);
        const int warnings = log.count(QtWarningMsg, QStringLiteral("Invalid value send to:"));
        EXPECT_EQ(warnings, c.logged ? 1 : 0);
        if (c.logged) {
            EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("/Deck/Index")), 1);
        }
    }
}

TEST_F(IntegerTranslatorTest, NormalizedReadFollowsTheRange)
{
    EXPECT_FLOAT_EQ(integer(5, 0, 10)->value(), 0.5f);
    EXPECT_FLOAT_EQ(integer(-16777216, -16777216, 16777216)->value(), 0.0f);
    EXPECT_FLOAT_EQ(integer(3, 3, 3)->value(), 0.0f); // no width: no division
    // The widest range does not overflow.
    const int32_t lo = std::numeric_limits<int32_t>::min();
    const int32_t hi = std::numeric_limits<int32_t>::max();
    EXPECT_FLOAT_EQ(integer(hi, lo, hi)->value(), 1.0f);
    auto wide = integer(0, lo, hi);
    wide->setValue(1.0f, 0, 0);
    EXPECT_EQ(wide->unnormalizedValue(), hi);
}

TEST_F(IntegerTranslatorTest, SetRangeMovesTheValueInFirst)
{
    auto t = integer(2, 0, 10);
    startLog();
    t->setRange(5, 8);
    auto requests = m_log.requests("/Int");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].type, IntegerTranslator::SetValueRequest);
    EXPECT_EQ(requests[0].at<int32_t>(0), 0);
    EXPECT_EQ(requests[0].at<int32_t>(4), 0);
    EXPECT_EQ(requests[0].at<int32_t>(8), 5);
    EXPECT_EQ(requests[1].type, IntegerTranslator::RangeRequest);
    EXPECT_EQ(requests[1].at<int32_t>(0), 5);
    EXPECT_EQ(requests[1].at<int32_t>(4), 8);
    EXPECT_EQ(t->unnormalizedValue(), 5);
    EXPECT_EQ(t->minimum(), 5);
    EXPECT_EQ(t->maximum(), 8);

    // A value inside the new range is left alone: only the range request.
    startLog();
    t->setMaximum(20);
    requests = m_log.requests("/Int");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].type, IntegerTranslator::RangeRequest);
    EXPECT_EQ(t->maximum(), 20);
    t->setMinimum(6);
    EXPECT_EQ(t->unnormalizedValue(), 6);
    EXPECT_EQ(t->minimum(), 6);
    EXPECT_EQ(t->lastChangeType(), 0);
}

TEST_F(IntegerTranslatorTest, DefaultStoreAndRestore)
{
    // A state built with a value outside its range keeps the unclamped value as its default.
    auto t = integer(20, 0, 10);
    EXPECT_EQ(t->unnormalizedValue(), 10);
    EXPECT_EQ(t->defaultIntValue(), 20);
    EXPECT_FLOAT_EQ(t->defaultValue(), 20.0f);
    t->setValueToDefault();
    EXPECT_EQ(t->unnormalizedValue(), 20);
    EXPECT_EQ(t->lastChangeType(), 3);

    t->setUnnormalized(4);
    t->storeState();
    EXPECT_EQ(t->lastChangeType(), 5);
    EXPECT_EQ(stateOf("/Int").read<int32_t>(IntegerTranslator::StoredValueOffset), 4);
    t->setUnnormalized(7);
    t->setRange(5, 9);
    t->restoreState(); // the stored value is not clamped to the range changed since
    EXPECT_EQ(t->unnormalizedValue(), 4);
    EXPECT_EQ(t->lastChangeType(), 0);
}

TEST_F(IntegerTranslatorTest, FlagsAndSignals)
{
    auto t = integer(1, 0, 10);
    auto counter = countNotifications("/Int");
    SignalCounter value(t.get(), &IntegerTranslator::valueChanged);
    SignalCounter flashing(t.get(), &IntegerTranslator::flashingChanged);
    SignalCounter text(t.get(), &IntegerTranslator::stringChanged);
    SignalCounter state(t.get(), &Translator::stateChanged);

    t->setFlashing(true);
    EXPECT_TRUE(t->flashing());
    EXPECT_EQ(t->lastChangeType(), 8);
    t->setEditable(false);
    EXPECT_FALSE(t->editable());
    EXPECT_EQ(t->lastChangeType(), 5);
    EXPECT_EQ(t->unnormalizedValue(), 1);

    EXPECT_EQ(counter->count, 2);
    EXPECT_EQ(value.count(), 2);
    EXPECT_EQ(flashing.count(), 2);
    EXPECT_EQ(text.count(), 2);
    EXPECT_EQ(state.count(), 2);
}

TEST_F(IntegerTranslatorTest, TextReadAndWrite)
{
    auto t = integer(-12, -100, 100);
    EXPECT_EQ(t->toString(), QStringLiteral("-12"));
    EXPECT_EQ(t->property("string").toString(), QStringLiteral("-12"));
    startLog();
    t->setProperty("string", QStringLiteral("12abc"));
    EXPECT_TRUE(m_log.requests("/Int").empty());
    EXPECT_EQ(t->unnormalizedValue(), -12);
    t->setProperty("string", QStringLiteral("250"));
    EXPECT_EQ(t->unnormalizedValue(), 100); // clamped
    t->setProperty("unnormalized", 42);
    EXPECT_EQ(t->property("unnormalized").toInt(), 42);
    EXPECT_EQ(t->property("valueType").toString(), QStringLiteral("IntegerValue"));
}

TEST_F(IntegerTranslatorTest, FromJsonCutsTowardZeroAndClamps)
{
    struct Case
    {
        const char* json;
        int32_t expected;
    } cases[] = {
        {R"({"value": 7.9})", 7},
        {R"({"value": -2.5})", -2},
        {R"({"value": 1e12})", 100},
        {R"({})", 5}, // 0, clamped into 5..100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto t = integer(50, -100, 100);
        if (QByteArray(c.json) == "{}")
            t->setRange(5, 100);
        t->fromJson(QJsonDocument::fromJson(c.json).object());
        EXPECT_EQ(t->unnormalizedValue(), c.expected);
    }
}

TEST_F(IntegerTranslatorTest, JsonRoundTrip)
{
    auto source = integer(-37, -100, 100, "/A");
    auto target = integer(0, -100, 100, "/B");
    QJsonObject json;
    source->toJson(json, source->getState());
    EXPECT_EQ(json.value(QStringLiteral("value")).toInt(), -37);
    target->fromJson(json);
    EXPECT_EQ(target->unnormalizedValue(), -37);

    // A state of another kind writes 0.
    QJsonObject other;
    source->toJson(other, State::makeDouble(3.0));
    EXPECT_EQ(other.value(QStringLiteral("value")).toInt(-1), 0);
}

TEST_F(IntegerTranslatorTest, ForeignStateReadsZeroAndSendsNothing)
{
    zul::refptr<IntegerTranslator> t(new IntegerTranslator(nullptr));
    t->replaceState(State::makeDouble(5.0));
    LogCapture log;
    EXPECT_EQ(t->unnormalizedValue(), 0);
    EXPECT_EQ(t->maximum(), 0);
    EXPECT_FLOAT_EQ(t->value(), 0.0f);
    EXPECT_GE(log.count(QtDebugMsg, QStringLiteral("Integer: Wrong Type")), 3);
    // Every read of a State without payload stays in bounds.
    t->replaceState(State(IntegerTranslator::TypeCode));
    EXPECT_EQ(t->unnormalizedValue(), 0);
    EXPECT_EQ(t->toString(), QStringLiteral("0"));
}

TEST_F(IntegerTranslatorTest, ControllerInterface)
{
    auto t = integer(3, 0, 10);
    auto* controller = qobject_cast<ExternalControllerTranslator*>(t.get());
    ASSERT_NE(controller, nullptr);
    EXPECT_NE(t->qt_metacast("ExternalControllerTranslator"), nullptr);
    EXPECT_STREQ(controller->valueType(), "IntegerValue");
    EXPECT_EQ(controller->string(), QStringLiteral("3"));
    EXPECT_FLOAT_EQ(controller->unnormalized(), 3.0f);
    EXPECT_EQ(controller->learnedExpression(), QString());
    EXPECT_EQ(controller->lastChangeTime(), 0.0);
    controller->setValue(1.0f, 2, 0);
    EXPECT_EQ(t->unnormalizedValue(), 10);
    EXPECT_EQ(stateOf("/Int").read<int32_t>(State::TakeOverTypeOffset), 2);
}

} // namespace
} // namespace trnum
