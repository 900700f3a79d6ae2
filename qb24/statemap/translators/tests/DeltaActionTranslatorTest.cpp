#include "MainTranslatorsFixture.h"

#include <QtCore/QJsonObject>

#include <functional>

namespace {

using mtt::MainTranslatorsTest;
using D = DeltaActionTranslator;

class DeltaActionTest : public MainTranslatorsTest
{
protected:
    zul::refptr<D> jog() { return create<D>("/Deck1/Jog", State::makeDeltaAction()); }
};

TEST_F(DeltaActionTest, EachStepIsAChangeOfItsOwn)
{
    auto t = jog();
    auto recorder = record("/Deck1/Jog");
    t->incValue(0.25f, 1.0f, 0.0f, true, false, 12.5);
    t->incValue(0.25f, 1.0f, 0.0f, true, false, 12.5);
    ASSERT_EQ(recorder->states.size(), 2u);
    EXPECT_NE(recorder->states[0].data(), recorder->states[1].data());
    for (const State& s : recorder->states) {
        EXPECT_EQ(s.read<float>(D::ValueOffset), 0.25f);
        EXPECT_EQ(s.read<double>(D::TimeOffset), 12.5);
        EXPECT_EQ(s.read<int32_t>(State::ChangeTypeOffset), 1);
        EXPECT_EQ(s.read<int32_t>(State::TakeOverTypeOffset), 0);
    }
}

TEST_F(DeltaActionTest, OperationsAndTheirResults)
{
    struct Case
    {
        const char* name;
        std::function<void(D&)> op;
        float value;
        int changeType;
        int takeOver;
    };
    const Case cases[] = {
        {"dec", [](D& t) { t.decValue(0.25f, 0.0f); }, -0.25f, 2, 0},
        {"inc negative", [](D& t) { t.incValue(-0.5f, 1.0f); }, -0.5f, 2, 0},
        {"inc zero", [](D& t) { t.incValue(0.0f, 1.0f); }, 0.0f, 2, 0},
        {"limit has no effect", [](D& t) { t.incValue(3.0f, 1.0f, 0.5f, false, true); }, 3.0f, 1,
         0},
        {"setValueToDefault", [](D& t) { t.setValueToDefault(); }, 0.0f, 3, 0},
        {"restoreState", [](D& t) { t.restoreState(); }, 0.0f, 0, 0},
        {"setValue kept as given", [](D& t) { t.setValue(7.5f, 4u, 9u); }, 7.5f, 9, 4},
        {"value property", [](D& t) { t.setProperty("value", -2.0f); }, -2.0f, 0, 0},
        {"storeState does nothing", [](D& t) { t.storeState(); }, 0.5f, 1, 0},
    };
    for (const Case& c : cases) {
        auto t = jog();
        t->setValue(0.5f, 6u, 1u);
        t->incValue(0.5f, 1.0f);
        c.op(*t);
        EXPECT_FLOAT_EQ(t->value(), c.value) << c.name;
        EXPECT_FLOAT_EQ(t->unnormalized(), c.value) << c.name;
        EXPECT_EQ(t->lastChangeType(), c.changeType) << c.name;
        EXPECT_EQ(t->getState().read<int32_t>(State::TakeOverTypeOffset), c.takeOver) << c.name;
    }
}

TEST_F(DeltaActionTest, FlagsAndReset)
{
    auto t = jog();
    t->setProperty("editable", false);
    EXPECT_FALSE(t->editable());
    EXPECT_EQ(t->lastChangeType(), 5);
    t->setFlashing(true);
    EXPECT_TRUE(t->flashing());
    EXPECT_EQ(t->lastChangeType(), 8);
    t->setShowSoft(true);
    EXPECT_EQ(t->lastChangeType(), 6);
    t->resetNonValueRelated();
    const State s = t->getState();
    EXPECT_TRUE(t->editable());
    EXPECT_EQ(s.read<uint8_t>(State::ShowSoftOffset), 0);
    EXPECT_EQ(s.read<uint8_t>(State::TakeOverFlagOffset), 1);
    EXPECT_EQ(t->lastChangeType(), 6);

    // Request 1037 comes from other senders only.
    const State marked = t->applyRequest(t->getState(), State(D::MarkTakenOverRequest));
    EXPECT_EQ(marked.read<int32_t>(State::ChangeTypeOffset), 6);
    // Short or foreign requests change nothing.
    const State current = t->getState();
    for (int32_t type : {1030, 1031, 1032, 1033, 1034, 1035, 1001, 1039})
        EXPECT_EQ(t->applyRequest(current, State(type)).data(), current.data()) << type;
}

TEST_F(DeltaActionTest, TextAndNoSavedForm)
{
    struct Case
    {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.5f, "0.5"}, {-0.0625f, "-0.0625"}, {1234567.f, "1.23457e+06"}, {0.f, "0"}};
    auto t = jog();
    for (const Case& c : cases) {
        t->setValue(c.value);
        EXPECT_EQ(t->string(), QString::fromLatin1(c.text));
        EXPECT_EQ(t->toString(), QString::fromLatin1(c.text));
    }
    t->setProperty("string", "12"); // accepted and ignored
    EXPECT_FLOAT_EQ(t->value(), 0.0f);

    QJsonObject json;
    t->toJson(json, t->getState());
    EXPECT_TRUE(json.isEmpty());
    auto recorder = record("/Deck1/Jog");
    t->fromJson(QJsonObject({{"value", 3.0}}));
    EXPECT_TRUE(recorder->states.empty());
}

TEST_F(DeltaActionTest, ControllerInterface)
{
    auto t = jog();
    auto* controller =
        qobject_cast<ExternalControllerTranslator*>(static_cast<Translator*>(t.get()));
    ASSERT_NE(controller, nullptr);
    EXPECT_STREQ(controller->valueType(), "ContinuousValue");
    EXPECT_EQ(controller->defaultValue(), 0.0f);
    controller->decValue(0.1f, 0.0f, 1.0f, false, false, 4.0);
    EXPECT_FLOAT_EQ(controller->value(), -0.1f);
    EXPECT_EQ(controller->lastChangeTime(), 4.0);
    EXPECT_EQ(controller->lastChangeType(), 2);

    std::vector<std::string> emitted;
    QObject::connect(t.get(), &D::valueChanged, [&] { emitted.push_back("value"); });
    QObject::connect(t.get(), &D::stringChanged, [&] { emitted.push_back("string"); });
    QObject::connect(t.get(), &D::flashChanged, [&] { emitted.push_back("flash"); });
    QObject::connect(t.get(), &Translator::stateChanged, [&] { emitted.push_back("state"); });
    controller->setValueToDefault();
    EXPECT_EQ(emitted, (std::vector<std::string>{"value", "string", "flash", "state"}));
}

} // namespace
