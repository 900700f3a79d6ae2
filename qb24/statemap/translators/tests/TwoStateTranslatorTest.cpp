#include "MainTranslatorsFixture.h"

#include <QtCore/QJsonObject>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using mtt::MainTranslatorsTest;

class TwoStateTest : public MainTranslatorsTest
{
protected:
    zul::refptr<TwoStateTranslator> button(bool on, bool toggles)
    {
        return create<TwoStateTranslator>("/Deck1/Play",
                                          State::makeTwoState(on, false, "Off", "On", toggles));
    }
};

TEST_F(TwoStateTest, StepsToggleOrSwitchAndCountOffToOnChanges)
{
    struct Step
    {
        bool inc;
        bool on;
        int count;
        int changeType;
    };
    struct Case
    {
        const char* name;
        bool toggles;
        bool initial;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"toggling",
         true,
         false,
         {{true, true, 1, 1}, {true, false, 1, 1}, {false, true, 2, 2}, {false, false, 2, 2}}},
        {"switching",
         false,
         false,
         {{true, true, 1, 1}, {true, true, 1, 1}, {false, false, 1, 2}, {false, false, 1, 2}}},
        {"initially on", false, true, {{false, false, 1, 2}, {true, true, 2, 1}}},
    };
    for (const Case& c : cases) {
        auto t = button(c.initial, c.toggles);
        EXPECT_EQ(t->stateTrueCount(), c.initial ? 1 : 0) << c.name;
        for (const Step& s : c.steps) {
            if (s.inc)
                t->incValue(0.3f, 1.0f);
            else
                t->decValue(0.3f, 0.0f, 1.0f, true, true, 5.0);
            EXPECT_EQ(t->state(), s.on) << c.name;
            EXPECT_EQ(t->stateTrueCount(), s.count) << c.name;
            EXPECT_EQ(t->lastChangeType(), s.changeType) << c.name;
        }
    }
}

TEST_F(TwoStateTest, WritesOfValueIndexAndStateSwitch)
{
    struct Case
    {
        const char* name;
        std::function<void(TwoStateTranslator&)> write;
        bool on;
    };
    const Case cases[] = {
        {"value 0.5", [](TwoStateTranslator& t) { t.setProperty("value", 0.5f); }, true},
        {"value 0.0", [](TwoStateTranslator& t) { t.setProperty("value", 0.0f); }, false},
        {"value -1", [](TwoStateTranslator& t) { t.setProperty("value", -1.0f); }, true},
        {"index 7", [](TwoStateTranslator& t) { t.setProperty("index", 7); }, true},
        {"index 0", [](TwoStateTranslator& t) { t.setProperty("index", 0); }, false},
        {"state true", [](TwoStateTranslator& t) { t.setProperty("state", true); }, true},
        {"controller NaN",
         [](TwoStateTranslator& t) {
             static_cast<ExternalControllerTranslator&>(t).setValue(
                 std::numeric_limits<float>::quiet_NaN(), 3, 0);
         },
         true},
    };
    for (const Case& c : cases) {
        for (bool initial : {false, true}) {
            auto t = button(initial, false);
            c.write(*t);
            EXPECT_EQ(t->state(), c.on) << c.name;
            EXPECT_EQ(t->value(), c.on ? 1.0f : 0.0f) << c.name;
            EXPECT_EQ(t->property("index").toInt(), c.on ? 1 : 0) << c.name;
            EXPECT_EQ(t->string(), c.on ? QStringLiteral("On") : QStringLiteral("Off")) << c.name;
        }
    }
}

TEST_F(TwoStateTest, ControllerValueCarriesChangeAndTakeOverType)
{
    auto t = button(false, false);
    ExternalControllerTranslator& controller = *t;
    controller.setValue(1.0f, 1002, 9);
    const State s = t->getState();
    EXPECT_EQ(s.read<int32_t>(State::ChangeTypeOffset), 9);
    EXPECT_EQ(s.read<int32_t>(State::TakeOverTypeOffset), 1002 & 0xFF); // sent as one byte
    EXPECT_TRUE(t->state());
}

TEST_F(TwoStateTest, ChangeTypesOfTheNonValueRequests)
{
    struct Case
    {
        const char* name;
        std::function<void(TwoStateTranslator&)> op;
        int changeType;
    };
    const Case cases[] = {
        {"setValueToDefault", [](TwoStateTranslator& t) { t.setValueToDefault(); }, 3},
        {"setEditable", [](TwoStateTranslator& t) { t.setEditable(false); }, 5},
        {"setStringForState", [](TwoStateTranslator& t) { t.setStringForState("X", false); }, 5},
        {"setShowSoft", [](TwoStateTranslator& t) { t.setShowSoft(true); }, 6},
        {"setLearnedExpression", [](TwoStateTranslator& t) { t.setLearnedExpression("Note 36"); },
         7},
        {"setFlashing", [](TwoStateTranslator& t) { t.setFlashing(true); }, 8},
        {"resetNonValueRelated", [](TwoStateTranslator& t) { t.resetNonValueRelated(); }, 0},
    };
    for (const Case& c : cases) {
        auto t = button(false, false);
        t->incValue(0, 0); // change type 1 before the request under test
        c.op(*t);
        EXPECT_EQ(t->lastChangeType(), c.changeType) << c.name;
        EXPECT_EQ(t->stateTrueCount(), 1) << c.name;
    }
}

TEST_F(TwoStateTest, ResetNonValueRelatedKeepsValueFlagsAndTexts)
{
    auto t = button(true, false);
    t->setFlashing(true);
    t->setEditable(false);
    t->setShowSoft(true);
    t->resetNonValueRelated();
    const State s = t->getState();
    EXPECT_TRUE(t->state());
    EXPECT_TRUE(t->flashing());
    EXPECT_FALSE(t->editable());
    EXPECT_EQ(s.read<uint8_t>(State::ShowSoftOffset), 0);
    EXPECT_EQ(s.read<uint8_t>(State::TakeOverFlagOffset), 1);
    EXPECT_EQ(t->entries(), QStringList({"Off", "On"}));
    EXPECT_EQ(t->lastChangeType(), 0);
}

TEST_F(TwoStateTest, TextsForStates)
{
    auto t = button(false, false);
    t->setStringForState("Cue", true);
    EXPECT_EQ(t->entries(), QStringList({"Off", "Cue"}));
    EXPECT_EQ(t->stringForState(true), QStringLiteral("Cue"));
    EXPECT_EQ(t->string(), QStringLiteral("Off"));
    EXPECT_EQ(t->numEntries(), 2);
    EXPECT_EQ(t->lastChangeType(), 5);

    // Cut to 31 bytes of UTF-8, never inside a character.
    const QString longText = QString(15, QChar(0x00E9)) + QStringLiteral("xyz"); // 30 + 3 bytes
    t->setStringForState(longText, false);
    EXPECT_EQ(t->stringForState(false), QString(15, QChar(0x00E9)) + QStringLiteral("x"));
    t->setStringForState(QString(16, QChar(0x00E9)), false); // 32 bytes: the last character goes
    EXPECT_EQ(t->stringForState(false), QString(15, QChar(0x00E9)));

    // Without a catalogue a translated text reads as its label.
    EXPECT_EQ(t->translatedString(), t->string());
    EXPECT_EQ(t->translatedEntries(), QStringList({"PropertyValue", "PropertyValue"}));
}

TEST_F(TwoStateTest, LearnedExpression)
{
    auto t = button(false, false);
    EXPECT_EQ(t->learnedExpression(), QStringLiteral("Unassigned"));
    t->setLearnedExpression("CC 7 / 1");
    EXPECT_EQ(t->learnedExpression(), QStringLiteral("CC 7 / 1"));
    const QString longer = QString(70, QLatin1Char('a'));
    t->setLearnedExpression(longer);
    EXPECT_EQ(t->learnedExpression(), longer.left(64)); // fills the field without a zero byte
}

TEST_F(TwoStateTest, RestoreBringsTheStoredValueBackWithoutCounting)
{
    auto t = button(false, false);
    t->setState(true);
    t->storeState();
    t->setState(false);
    const int count = t->stateTrueCount();
    t->restoreState();
    EXPECT_TRUE(t->state());
    EXPECT_EQ(t->stateTrueCount(), count);
    EXPECT_EQ(t->lastChangeType(), 0);
}

TEST_F(TwoStateTest, ActionTriggerPulses)
{
    auto t =
        create<ActionTriggerTranslator>("/Deck1/CueTrigger", State::makeActionTrigger("Off", "On"));
    auto recorder = record("/Deck1/CueTrigger");
    const int before = t->stateTrueCount();
    t->trigger();
    EXPECT_FALSE(t->state());
    EXPECT_EQ(t->stateTrueCount(), before + 1);
    ASSERT_EQ(recorder->states.size(), 2u);
    EXPECT_EQ(recorder->states[0].read<uint8_t>(TwoStateTranslator::ValueOffset), 1);
    EXPECT_EQ(recorder->states[1].read<uint8_t>(TwoStateTranslator::ValueOffset), 0);
}

TEST_F(TwoStateTest, ValueTypes)
{
    auto two = button(false, true);
    auto hold = create<ActionHoldTranslator>("/Hold", State::createHoldButton("Off", "On"));
    auto trigger = create<ActionTriggerTranslator>("/Trigger", State::createEmptyActionTrigger());
    const std::pair<Translator*, const char*> cases[] = {
        {two.get(), "TwoStateValue"}, {hold.get(), "HoldAction"}, {trigger.get(), "Action"}};
    for (const auto& c : cases) {
        auto* controller = qobject_cast<ExternalControllerTranslator*>(c.first);
        ASSERT_NE(controller, nullptr) << c.second;
        EXPECT_STREQ(controller->valueType(), c.second);
        EXPECT_EQ(c.first->property("valueType").toString(), QString::fromLatin1(c.second));
        EXPECT_EQ(c.first->qt_metacast("ExternalControllerTranslator"),
                  static_cast<void*>(controller));
    }
}

TEST_F(TwoStateTest, JsonRoundTripAndUnchangedValueSendsNothing)
{
    auto t = button(true, false);
    QJsonObject json;
    t->toJson(json, t->getState());
    EXPECT_EQ(json, QJsonObject({{"state", true}}));

    auto recorder = record("/Deck1/Play");
    t->fromJson(json); // already on
    EXPECT_TRUE(recorder->states.empty());

    struct Case
    {
        QJsonObject json;
        bool on;
    };
    const Case cases[] = {
        {QJsonObject({{"state", false}}), false},
        {QJsonObject({{"state", true}}), true},
        {QJsonObject({{"state", "yes"}}), false}, // not a boolean: false
        {QJsonObject(), false},
    };
    for (const Case& c : cases) {
        t->setState(!c.on);
        t->fromJson(c.json);
        EXPECT_EQ(t->state(), c.on);
    }
}

TEST_F(TwoStateTest, SignalsFollowStateChanges)
{
    auto t = button(false, true);
    std::vector<std::string> emitted;
    QObject::connect(t.get(), &TwoStateTranslator::valueChanged,
                     [&] { emitted.push_back("valueChanged"); });
    QObject::connect(t.get(), &TwoStateTranslator::toggled, [&] { emitted.push_back("toggled"); });
    QObject::connect(t.get(), &TwoStateTranslator::flashChanged,
                     [&] { emitted.push_back("flashChanged"); });
    QObject::connect(t.get(), &TwoStateTranslator::editableChanged,
                     [&] { emitted.push_back("editableChanged"); });
    QObject::connect(t.get(), &TwoStateTranslator::stringChanged,
                     [&] { emitted.push_back("stringChanged"); });
    QObject::connect(t.get(), &Translator::stateChanged,
                     [&] { emitted.push_back("stateChanged"); });
    t->incValue(1, 1);
    EXPECT_EQ(emitted, (std::vector<std::string>{"valueChanged", "toggled", "flashChanged",
                                                 "editableChanged", "stateChanged"}));
}

TEST_F(TwoStateTest, ForeignOrShortRequestsLeaveTheStateAlone)
{
    auto t = button(false, false);
    const State current = t->getState();
    const State requests[] = {State(1001), State(1030), State(1023), State(1028)};
    for (const State& r : requests) {
        const State result = t->applyRequest(current, r);
        EXPECT_EQ(result.data(), current.data()) << r.type();
    }
    EXPECT_TRUE(t->isCombinable(State(1023), State(1023)));
    EXPECT_FALSE(t->isCombinable(State(1023), State(1025)));
}

} // namespace
