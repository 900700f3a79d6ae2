#include "NumericTranslatorsFixture.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cmath>

namespace trnum {
namespace {

using MeterTranslatorTest = NumericTranslatorsTest;

TEST_F(MeterTranslatorTest, LevelsAreQuantizedAndSentOnlyWhenADisplayedStepChanges)
{
    struct Case
    {
        float value, left, right;
        uint8_t expected[3];
        bool sent;
    } cases[] = {
        {0.001f, 0.0f, 0.0f, {0, 0, 0}, false}, // 0.755 cuts to 0: unchanged
        {0.5f, 0.5f, 0.5f, {128, 128, 128}, true},  {0.5f, 0.5f, 0.5f, {128, 128, 128}, false},
        {1.2f, -0.1f, 0.999f, {255, 0, 255}, true}, {std::nanf(""), 1.0f, 0.0f, {0, 255, 0}, true},
    };
    auto t = create<MeterTranslator>("/M", State::makeMeter());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        startLog();
        t->setValues(c.value, c.left, c.right);
        const auto requests = m_log.requests("/M");
        ASSERT_EQ(requests.size(), c.sent ? 1u : 0u);
        const State s = stateOf("/M");
        EXPECT_EQ(s.read<uint8_t>(MeterTranslator::ValueOffset), c.expected[0]);
        EXPECT_EQ(s.read<uint8_t>(MeterTranslator::LeftValueOffset), c.expected[1]);
        EXPECT_EQ(s.read<uint8_t>(MeterTranslator::RightValueOffset), c.expected[2]);
        if (c.sent) {
            EXPECT_EQ(requests[0].type, MeterTranslator::LevelsRequest);
            EXPECT_EQ(requests[0].payload.size(), 3u);
        }
    }
    EXPECT_FLOAT_EQ(t->leftValue(), 1.0f);
}

TEST_F(MeterTranslatorTest, SingleLevelReadsBackAsBytesOver255)
{
    auto t = create<MeterTranslator>("/M", State::makeMeter());
    t->setValue(0.5f);
    EXPECT_FLOAT_EQ(t->value(), 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(t->property("rightValue").toFloat(), 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(t->unnormalized(), t->value());
}

TEST_F(MeterTranslatorTest, DefaultIsAlwaysSentAndOnlyValueChangedIsEmitted)
{
    auto t = create<MeterTranslator>("/M", State::makeMeter());
    SignalCounter value(t.get(), &MeterTranslator::valueChanged);
    SignalCounter state(t.get(), &Translator::stateChanged);
    startLog();
    t->setValueToDefault(); // already all zero
    ASSERT_EQ(m_log.requests("/M").size(), 1u);
    EXPECT_EQ(m_log.requests("/M")[0].type, MeterTranslator::LevelsRequest);
    t->setFlashing(true);
    EXPECT_TRUE(t->flashing());
    EXPECT_EQ(value.count(), 2);
    EXPECT_EQ(state.count(), 0);
    // Neither request touches the header's change type.
    EXPECT_EQ(stateOf("/M").read<int32_t>(State::ChangeTypeOffset), 0);
}

TEST_F(MeterTranslatorTest, JsonRoundTripAndMissingEntries)
{
    auto source = create<MeterTranslator>("/A", State::makeMeter());
    source->setValues(0.25f, 0.5f, 1.0f);
    QJsonObject json;
    source->toJson(json, source->getState());
    EXPECT_DOUBLE_EQ(json.value(QStringLiteral("leftValue")).toDouble(), 128.0 / 255.0);

    auto target = create<MeterTranslator>("/B", State::makeMeter());
    target->fromJson(json);
    EXPECT_TRUE(stateOf("/A").sameContent(stateOf("/B")));

    target->fromJson(QJsonDocument::fromJson(R"({"value": 0.5})").object());
    const State s = stateOf("/B");
    EXPECT_EQ(s.read<uint8_t>(MeterTranslator::ValueOffset), 128);
    EXPECT_EQ(s.read<uint8_t>(MeterTranslator::LeftValueOffset), 0);
    EXPECT_EQ(s.read<uint8_t>(MeterTranslator::RightValueOffset), 0);
}

TEST_F(MeterTranslatorTest, ControllerInterfaceAnswersForEveryMeter)
{
    auto t = create<MeterTranslator>("/M", State::makeMeter());
    auto* controller = qobject_cast<ExternalControllerTranslator*>(t.get());
    ASSERT_NE(controller, nullptr);
    controller->setValue(1.0f, 5, 9); // both types ignored
    EXPECT_FLOAT_EQ(t->leftValue(), 1.0f);
    EXPECT_EQ(controller->lastChangeType(), 0);
    EXPECT_TRUE(controller->editable());
    controller->setEditable(false);
    EXPECT_TRUE(controller->editable());
    EXPECT_STREQ(controller->valueType(), "Meter");
    EXPECT_FLOAT_EQ(controller->defaultValue(), 0.0f);
    EXPECT_EQ(controller->string(), QString());
    EXPECT_EQ(t->toString(), QString());
}

} // namespace
} // namespace trnum
