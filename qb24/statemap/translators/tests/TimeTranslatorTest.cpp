#include "NumericTranslatorsFixture.h"

#include <QtCore/QJsonObject>

namespace trnum {
namespace {

class TimeTranslatorTest : public NumericTranslatorsTest
{
protected:
    zul::refptr<TimeTranslator> time() { return create<TimeTranslator>("/T", State::makeTime()); }
};

TEST_F(TimeTranslatorTest, Texts)
{
    struct Case
    {
        int h, m, s, hs;
        const char *full, *shortText, *optionalHour, *normalized;
        float seconds, hundredth;
    } cases[] = {
        {1, 2, 3, 45, "01:02:03:45", "01:02:03", "01:02:03", "01:02:03", 3723.0f, 372345.0f},
        {0, 5, 7, 0, "00:05:07:00", "00:05:07", "05:07", "05:07", 307.0f, 30700.0f},
        {0, -1, -5, 0, "-00:01:05:00", "-00:01:05", "-01:05", "-01:05", -65.0f, -6500.0f},
        {0, 59, 59, 150, "00:59:59:150", "00:59:59", "59:59", "01:00:00", 3599.0f, 360050.0f},
        {123, 0, 0, 0, "123:00:00:00", "123:00:00", "123:00:00", "123:00:00", 442800.0f,
         44280000.0f},
        {0, 0, 125, 0, "00:00:125:00", "00:00:125", "00:125", "02:05", 125.0f, 12500.0f},
    };
    auto t = time();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.full);
        t->setTime(c.h, c.m, c.s, c.hs);
        EXPECT_EQ(t->string(), QLatin1String(c.full));
        EXPECT_EQ(t->property("string").toString(), QLatin1String(c.full));
        EXPECT_EQ(t->shortString(), QLatin1String(c.shortText));
        EXPECT_EQ(t->shortStringOptionalHour(), QLatin1String(c.optionalHour));
        EXPECT_EQ(t->shortStringOptionalHourNormalized(), QLatin1String(c.normalized));
        EXPECT_FLOAT_EQ(t->seconds(), c.seconds);
        EXPECT_FLOAT_EQ(t->hundredth(), c.hundredth);
    }
}

TEST_F(TimeTranslatorTest, ComponentTextsKeepTheirSign)
{
    auto t = time();
    t->setTime(-1, 7, 123, -4);
    EXPECT_EQ(t->hoursString(), QStringLiteral("-1"));
    EXPECT_EQ(t->minutesString(), QStringLiteral("07"));
    EXPECT_EQ(t->secondsString(), QStringLiteral("123"));
    EXPECT_EQ(t->millisecondsString(), QStringLiteral("04"));
}

TEST_F(TimeTranslatorTest, ValidFlagEmptiesTheComposedTextsOnly)
{
    auto t = time();
    EXPECT_EQ(t->string(), QString()); // a fresh time is not valid
    t->setTime(0, 1, 2, 3);
    t->setValid(false);
    EXPECT_FALSE(t->isValid());
    EXPECT_EQ(t->string(), QString());
    EXPECT_EQ(t->shortString(), QString());
    EXPECT_EQ(t->shortStringOptionalHour(), QString());
    EXPECT_EQ(t->shortStringOptionalHourNormalized(), QString());
    EXPECT_EQ(t->minutesString(), QStringLiteral("01"));
    EXPECT_EQ(t->millisecondsString(), QStringLiteral("03"));
    EXPECT_FLOAT_EQ(t->seconds(), 62.0f);
    t->setTime(0, 1, 2, 3); // sets valid again
    EXPECT_TRUE(t->isValid());
    EXPECT_EQ(t->string(), QStringLiteral("00:01:02:03"));
    // Text writes from QML are ignored.
    t->setProperty("string", QStringLiteral("11:11:11:11"));
    EXPECT_EQ(t->string(), QStringLiteral("00:01:02:03"));
}

TEST_F(TimeTranslatorTest, TimeControllerInterfaceAndSignals)
{
    auto t = time();
    SignalCounter timeSpy(t.get(), &TimeTranslator::timeChanged);
    SignalCounter flashSpy(t.get(), &TimeTranslator::flashingChanged);
    auto* controller = qobject_cast<ExternalTimeControllerTranslator*>(t.get());
    ASSERT_NE(controller, nullptr);
    EXPECT_NE(t->qt_metacast("ExternalTimeControllerTranslator"), nullptr);
    controller->setTime(1, 2, 3, 4);
    controller->setFlashing(true);
    int h = 0, m = 0, s = 0, hs = 0;
    controller->getTime(h, m, s, hs);
    EXPECT_EQ((std::vector<int>{h, m, s, hs}), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(controller->flashing());
    EXPECT_TRUE(t->property("flashing").toBool());
    EXPECT_EQ(timeSpy.count(), 2);
    EXPECT_EQ(flashSpy.count(), 2);

    // On a foreign state getTime leaves its outputs alone.
    zul::refptr<TimeTranslator> foreign(new TimeTranslator(nullptr));
    foreign->replaceState(State::makeDouble(1.0));
    LogCapture log;
    h = m = s = hs = 9;
    foreign->getTime(h, m, s, hs);
    EXPECT_EQ((std::vector<int>{h, m, s, hs}), (std::vector<int>{9, 9, 9, 9}));
    EXPECT_EQ(foreign->string(), QString());
    EXPECT_FLOAT_EQ(foreign->seconds(), 0.0f);
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("Time: Wrong Type")), 2);
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("Time: Wrong state type")), 1);
}

TEST_F(TimeTranslatorTest, JsonIsWrittenButNeverRestored)
{
    auto t = time();
    t->setTime(0, 0, 10, 0);
    QJsonObject json;
    t->toJson(json, State()); // the state argument is not used
    EXPECT_EQ(json.value(QStringLiteral("time")).toString(), QStringLiteral("00:00:10:00"));

    auto counter = countNotifications("/T");
    json[QStringLiteral("time")] = QStringLiteral("00:00:20:00");
    t->fromJson(json);
    EXPECT_EQ(counter->count, 0);
    EXPECT_EQ(t->string(), QStringLiteral("00:00:10:00"));
}

using TimeCodeTranslatorTest = NumericTranslatorsTest;

TEST_F(TimeCodeTranslatorTest, PositionAndLengthTexts)
{
    struct Case
    {
        int32_t type;
        int bar, beat, tick;
        const char *text, *barText, *beatText, *tickText;
    } cases[] = {
        {18, 0, 0, 7, "1| 1| 007", "1", "1", "007"},
        {19, 0, 0, 7, "0| 0| 007", "0", "0", "007"},
        {18, 3, 2, 1234, "4| 3| 1234", "4", "3", "1234"},
        {19, 12, 3, 40, "12| 3| 040", "12", "3", "040"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = "/TC" + std::to_string(c.type);
        auto t = create<TimeCodeTranslator>(path, TimeCodeTranslator::makeState(c.type));
        EXPECT_EQ(bool(dynamic_cast<TimeCodeLengthTranslator*>(t.get())), c.type == 19);
        t->setTimeCode(c.bar, c.beat, c.tick);
        EXPECT_EQ(stateOf(path).type(), c.type);
        EXPECT_EQ(t->property("string").toString(), QLatin1String(c.text));
        EXPECT_EQ(t->property("bar").toString(), QLatin1String(c.barText));
        EXPECT_EQ(t->property("beat").toString(), QLatin1String(c.beatText));
        EXPECT_EQ(t->property("tick").toString(), QLatin1String(c.tickText));
        QJsonObject json;
        t->toJson(json, t->getState());
        EXPECT_EQ(json.value(QStringLiteral("time")).toString(), QLatin1String(c.text));
    }
}

TEST_F(TimeCodeTranslatorTest, EverySetNotifiesAndJsonRestoresNothing)
{
    auto t = create<TimeCodeTranslator>("/TC", TimeCodeTranslator::makeState(18));
    SignalCounter spy(t.get(), &TimeCodeTranslator::timeChanged);
    t->setTimeCode(1, 1, 1);
    t->setTimeCode(1, 1, 1);
    EXPECT_EQ(spy.count(), 2);
    QJsonObject json;
    json[QStringLiteral("time")] = QStringLiteral("9| 9| 009");
    t->fromJson(json);
    EXPECT_EQ(t->string(), QStringLiteral("2| 2| 001"));

    zul::refptr<TimeCodeTranslator> foreign(new TimeCodeTranslator(nullptr));
    foreign->replaceState(State::makeTime());
    EXPECT_EQ(foreign->string(), QString());
    foreign->setTimeCode(1, 2, 3); // no time code: nothing set
    EXPECT_EQ(foreign->getState().type(), TimeTranslator::TypeCode);
}

} // namespace
} // namespace trnum
