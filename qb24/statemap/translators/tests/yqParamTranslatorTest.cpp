#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/yqParamTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"

#include <QtCore/QJsonObject>
#include <QtCore/QThread>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Counts the notifications of the observed property.
class Counter : public zul::refcounted, public Property::Observer
{
public:
    void stateChanged(Property*) override { ++count; }
    int count = 0;
};

// A raw type-21 payload with any length field, for states the wrapper or a peer might send.
State rawState(float value, float def, int32_t steps, int32_t lengthField, const QByteArray& bytes)
{
    uint8_t* p = nullptr;
    State s(yqParamTranslator::StateType, 16 + bytes.size(), p);
    std::memcpy(p, &value, 4);
    std::memcpy(p + 4, &def, 4);
    std::memcpy(p + 8, &steps, 4);
    std::memcpy(p + 12, &lengthField, 4);
    std::memcpy(p + 16, bytes.constData(), size_t(bytes.size()));
    return s;
}

class yqParamTranslatorTest : public ::testing::Test
{
protected:
    yqParamTranslatorTest()
        : m_factory(new BrellixTranslatorFactory), m_map(new BrellixStateMap(m_factory.get()))
    {
        m_map->setIdleThread(QThread::currentThreadId());
    }

    zul::refptr<yqParamTranslator> param(const State& initial,
                                         const std::string& path = "/Dsp/Param")
    {
        Property* property = m_map->getProperty(path);
        property->setState(initial);
        auto t = property->translatorAs<yqParamTranslator>();
        EXPECT_TRUE(t) << "the factory creates the translator of type 21";
        return t;
    }

    zul::refptr<Counter> count(const std::string& path = "/Dsp/Param")
    {
        zul::refptr<Counter> counter(new Counter);
        m_map->getProperty(path)->addObserver(counter.get());
        counter->count = 0; // addObserver reports the current state at once
        return counter;
    }

    State stateOf(const std::string& path = "/Dsp/Param")
    {
        return m_map->getProperty(path)->getState();
    }

    zul::refptr<BrellixTranslatorFactory> m_factory;
    zul::refptr<StateMap> m_map;
};

TEST_F(yqParamTranslatorTest, ValueWritesClampRoundToStepsAndSendOnlyChanges)
{
    const struct Case
    {
        int steps;
        float start;
        float written;
        float expected;
        bool sent;
    } cases[] = {
        {4, 0.0f, 0.6f, 0.5f, true},
        {4, 0.0f, 0.63f, 0.75f, true}, // 2.52 + 0.5 truncates to 3
        {4, 0.0f, 1.7f, 1.0f, true},
        {4, 0.5f, 0.55f, 0.5f, false}, // rounds to the current step
        {0, 0.5f, -0.2f, 0.0f, true},
        {0, 0.5f, 0.5f, 0.5f, false},
        {0, 0.3f, 0.123f, 0.123f, true},
        {-1, 0.5f, 0.3f, 0.3f, true}, // a negative step count is continuous
        {0, 0.5f, std::numeric_limits<float>::quiet_NaN(), 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "steps " << c.steps << " write " << c.written);
        auto t = param(yqParamTranslator::createState(c.start, 0.25f, c.steps, "txt"));
        auto counter = count();
        QSignalSpy spy(t.get(), &yqParamTranslator::valueChanged);
        t->setValue(c.written);
        EXPECT_FLOAT_EQ(t->value(), c.expected);
        EXPECT_EQ(counter->count, c.sent ? 1 : 0);
        EXPECT_EQ(spy.count(), c.sent ? 1 : 0);
        // The other fields travel unchanged.
        EXPECT_FLOAT_EQ(t->defaultValue(), 0.25f);
        EXPECT_EQ(t->steps(), c.steps);
        EXPECT_EQ(t->string(), QStringLiteral("txt"));
        m_map->getProperty("/Dsp/Param")->removeObserver(counter.get());
    }
}

TEST_F(yqParamTranslatorTest, QmlWritesOfDefaultStepsAndTextBuildWholeStates)
{
    auto t = param(yqParamTranslator::createState(0.5f, 0.25f, 4, "50 %"));
    auto counter = count();

    // Equal writes send nothing.
    EXPECT_TRUE(t->setProperty("defaultValue", 0.25f));
    EXPECT_TRUE(t->setProperty("steps", 4));
    EXPECT_TRUE(t->setProperty("string", QStringLiteral("50 %")));
    EXPECT_EQ(counter->count, 0);

    t->setProperty("defaultValue", 1.5f); // not clamped
    t->setProperty("steps", 8);
    EXPECT_EQ(counter->count, 2);
    EXPECT_FLOAT_EQ(t->property("defaultValue").toFloat(), 1.5f);
    EXPECT_EQ(t->property("steps").toInt(), 8);

    // Three characters, one of them two bytes in UTF-8: length 4, payload 24 bytes.
    t->setProperty("string", QString::fromUtf8("a\xc3\x9f"
                                               "c"));
    const State s = stateOf();
    EXPECT_EQ(s.type(), 21);
    EXPECT_EQ(s.size(), 24);
    EXPECT_EQ(s.read<int32_t>(yqParamTranslator::TextLengthOffset), 4);
    EXPECT_EQ(std::memcmp(s.data() + 16,
                          "a\xc3\x9f"
                          "c\0",
                          5),
              0);
    EXPECT_FLOAT_EQ(s.read<float>(0), 0.5f);
    EXPECT_FLOAT_EQ(s.read<float>(4), 1.5f);
    EXPECT_EQ(s.read<int32_t>(8), 8);
    EXPECT_EQ(t->property("string").toString(), QString::fromUtf8("a\xc3\x9f"
                                                                  "c"));
    EXPECT_EQ(t->toString(), t->string());
    EXPECT_TRUE(t->property("editable").toBool());
    EXPECT_STREQ(t->valueType(), "yqParam");
}

TEST_F(yqParamTranslatorTest, TextIsReadWithinThePayload)
{
    const struct Case
    {
        const char* name;
        int32_t lengthField;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"stored length", 3, QByteArray("abcd\0", 5), QStringLiteral("abc")},
        {"up to the zero byte", -1, QByteArray("ab\0cd", 5), QStringLiteral("ab")},
        {"no zero byte", -1, QByteArray("abc", 3), QStringLiteral("abc")},
        {"length beyond the payload", 1000, QByteArray("xy\0", 3), QString::fromUtf8("xy\0", 3)},
        {"other negative length", -7, QByteArray("q\0", 2), QStringLiteral("q")},
        {"no text bytes", 5, QByteArray(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = param(rawState(0.1f, 0.2f, 0, c.lengthField, c.bytes));
        EXPECT_EQ(t->string(), c.expected);
    }
}

TEST_F(yqParamTranslatorTest, JsonFormKeepsTheNormalisedValue)
{
    auto t = param(yqParamTranslator::createState(0.5f, 0.0f, 4, "x"));
    QJsonObject json;
    t->toJson(json, yqParamTranslator::createState(0.9f, 0.0f, 0, "other")); // argument not read
    EXPECT_DOUBLE_EQ(json.value(QStringLiteral("value")).toDouble(), 0.5);

    const struct Case
    {
        QJsonObject json;
        float expected;
    } cases[] = {
        {QJsonObject{{"value", 0.25}}, 0.25f},
        {QJsonObject{{"value", 0.3}}, 0.25f}, // rounded to the 4 steps
        {QJsonObject{}, 0.0f},
        {QJsonObject{{"value", 0.75}}, 0.75f},
        {QJsonObject{{"value", "0.5"}}, 0.0f}, // not a number
    };
    for (const Case& c : cases) {
        t->fromJson(c.json);
        EXPECT_FLOAT_EQ(t->value(), c.expected);
    }
}

TEST_F(yqParamTranslatorTest, StateChangeEmitsEverySignalInOrder)
{
    auto t = param(yqParamTranslator::createState(0.5f, 0.0f, 0, "x"));
    std::vector<std::string> order;
    QObject::connect(t.get(), &yqParamTranslator::valueChanged, [&] { order.push_back("value"); });
    QObject::connect(t.get(), &yqParamTranslator::defaultValueChanged,
                     [&] { order.push_back("default"); });
    QObject::connect(t.get(), &yqParamTranslator::stringChanged,
                     [&] { order.push_back("string"); });
    QObject::connect(t.get(), &yqParamTranslator::editableChanged,
                     [&] { order.push_back("editable"); });
    QObject::connect(t.get(), &yqParamTranslator::stepsChanged, [&] { order.push_back("steps"); });
    QObject::connect(t.get(), &Translator::stateChanged, [&] { order.push_back("state"); });

    t->setValue(0.75f);
    EXPECT_EQ(order, (std::vector<std::string>{"value", "string", "editable", "default", "steps",
                                               "state"}));
}

TEST_F(yqParamTranslatorTest, RequestsChangeNothingAndForeignStatesReadEmpty)
{
    auto t = param(yqParamTranslator::createState(0.5f, 0.1f, 2, "half"));
    const State before = stateOf();
    m_map->request("/Dsp/Param", State::makeDouble(3.0));
    EXPECT_TRUE(stateOf().sameContent(before));
    EXPECT_FALSE(t->isCombinable(before, before));

    // A translator whose state is of another kind reads 0 and empty and sets nothing.
    zul::refptr<yqParamTranslator> loose(new yqParamTranslator(nullptr));
    loose->replaceState(State::makeDouble(1.0));
    EXPECT_FLOAT_EQ(loose->value(), 0.0f);
    EXPECT_EQ(loose->string(), QString());
    EXPECT_EQ(loose->steps(), 0);
    loose->setValue(0.5f);
    loose->setString(QStringLiteral("x"));
    EXPECT_EQ(loose->getState().type(), 14);
}

} // namespace
