#include "NumericTranslatorsFixture.h"

#include "statemap/translators/Step.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtQml/QJSEngine>
#include <QtQml/QQmlEngine>

#include <initializer_list>

namespace trnum {
namespace {

class BPCLaneTranslatorTest : public NumericTranslatorsTest
{
protected:
    // A lane whose listed steps are on (velocity 100).
    static State laneWith(std::initializer_list<int> onSteps)
    {
        uint8_t* p = nullptr;
        State state = BPCLaneTranslator::makeEmptyLane();
        State copy = State::deepCopy(state, &p);
        for (int i : onSteps) {
            const int32_t on = 1, velocity = 100;
            std::memcpy(p + 8 * i, &on, 4);
            std::memcpy(p + 8 * i + 4, &velocity, 4);
        }
        return copy;
    }

    zul::refptr<BPCLaneTranslator> lane()
    {
        return create<BPCLaneTranslator>("/Lane", BPCLaneTranslator::makeEmptyLane());
    }
};

TEST_F(BPCLaneTranslatorTest, EmptyLaneIsShownInWholeBlocks)
{
    auto t = lane();
    m_map->set("/Lane", laneWith({}));
    for (int i = 0; i < BPCLaneTranslator::StepCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t->straightLength(i), i % 8 == 0 ? 8 : 0);
        EXPECT_EQ(t->tripletLength(i), i < 96 && i % 6 == 0 ? 6 : 0);
        EXPECT_EQ(t->step(i)->stepLenToShowStraight(), t->straightLength(i));
        EXPECT_EQ(t->step(i)->stepLenToShowTriplet(), t->tripletLength(i));
    }
}

TEST_F(BPCLaneTranslatorTest, DisplayLengthsOfTheFirstGroups)
{
    struct Case
    {
        const char* name;
        std::initializer_list<int> on;
        int straight[8];
        int triplet[6];
    } cases[] = {
        {"step 0 never splits its group", {0}, {8, 0, 0, 0, 0, 0, 0, 0}, {6, 0, 0, 0, 0, 0}},
        {"step 5", {5}, {4, 0, 0, 0, 1, 1, 2, 0}, {2, 0, 2, 0, 1, 1}},
        {"step 2", {2}, {2, 0, 2, 0, 4, 0, 0, 0}, {2, 0, 2, 0, 2, 0}},
        {"step 3", {3}, {2, 0, 1, 1, 4, 0, 0, 0}, {2, 0, 1, 1, 2, 0}},
        {"step 1", {1}, {1, 1, 2, 0, 4, 0, 0, 0}, {1, 1, 2, 0, 2, 0}},
        {"steps 4 and 7", {4, 7}, {4, 0, 0, 0, 2, 0, 1, 1}, {2, 0, 2, 0, 2, 0}},
        {"all on", {0, 1, 2, 3, 4, 5, 6, 7}, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}},
    };
    auto t = lane();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_map->set("/Lane", laneWith(c.on));
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(t->straightLength(k), c.straight[k]) << "straight " << k;
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(t->tripletLength(k), c.triplet[k]) << "triplet " << k;
        // The next groups are untouched.
        EXPECT_EQ(t->straightLength(8), 8);
        EXPECT_EQ(t->tripletLength(12), 6);
    }
}

TEST_F(BPCLaneTranslatorTest, StepWritesSetWholeLaneStates)
{
    auto t = lane();
    Step* step = t->step(10);
    ASSERT_NE(step, nullptr);
    step->setProperty("velocity", 64);
    EXPECT_EQ(stateOf("/Lane").read<int32_t>(8 * 10 + 4), 64);
    EXPECT_FALSE(step->isOn());
    step->setProperty("on", true);
    EXPECT_EQ(stateOf("/Lane").read<int32_t>(8 * 10), 1);
    EXPECT_EQ(stateOf("/Lane").read<int32_t>(8 * 10 + 4), 127);
    EXPECT_TRUE(step->property("on").toBool());
    EXPECT_EQ(step->property("velocity").toInt(), 127);
    EXPECT_EQ(step->stepLenToShowStraight(), 2); // step 10 is position 2 of the second group
    step->setOn(false);
    EXPECT_FALSE(step->isOn());
}

TEST_F(BPCLaneTranslatorTest, StepsSignalWhatDiffersFromTheirLastRead)
{
    auto t = lane();
    Step* three = t->step(3);
    Step* twenty = t->step(20);
    for (Step* s : {three, twenty}) {
        s->isOn();
        s->velocity();
        s->stepLenToShowStraight();
        s->stepLenToShowTriplet();
    }
    std::vector<std::string> order;
    QObject::connect(three, &Step::isOnChanged, [&] { order.push_back("on"); });
    QObject::connect(three, &Step::velocityChanged, [&] { order.push_back("velocity"); });
    QObject::connect(three, &Step::stepLenToShowTripletChanged,
                     [&] { order.push_back("triplet"); });
    QObject::connect(three, &Step::stepLenToShowStraightChanged,
                     [&] { order.push_back("straight"); });
    SignalCounter twentyOn(twenty, &Step::isOnChanged);
    SignalCounter twentyStraight(twenty, &Step::stepLenToShowStraightChanged);
    SignalCounter laneState(t.get(), &Translator::stateChanged);

    three->setOn(true);
    EXPECT_EQ(order, (std::vector<std::string>{"on", "velocity", "triplet", "straight"}));
    EXPECT_EQ(twentyOn.count(), 0);
    EXPECT_EQ(twentyStraight.count(), 0);

    // Not read since: the same differences are signalled again on the next change.
    order.clear();
    t->step(40)->setOn(true);
    EXPECT_EQ(order, (std::vector<std::string>{"on", "velocity", "triplet", "straight"}));
    EXPECT_EQ(laneState.count(), 0); // a lane never emits stateChanged()
}

TEST_F(BPCLaneTranslatorTest, StepLookup)
{
    auto t = lane();
    EXPECT_EQ(t->step(128), nullptr);
    EXPECT_EQ(t->step(-1), nullptr);
    EXPECT_EQ(t->step(0), t->step(0));
    EXPECT_EQ(t->step(127)->index(), 127);
    EXPECT_STREQ(t->valueType(), "BPCLane");
    EXPECT_NE(t->step(0)->qt_metacast("zul::refcounted"), nullptr);
}

TEST_F(BPCLaneTranslatorTest, StepsHandedToScriptsStayOwnedByTheLane)
{
    auto t = lane();
    QPointer<Step> step = t->step(5);
    {
        QJSEngine engine;
        QQmlEngine::setObjectOwnership(t.get(), QQmlEngine::CppOwnership);
        engine.globalObject().setProperty(QStringLiteral("lane"), engine.newQObject(t.get()));
        const QJSValue result = engine.evaluate(
            QStringLiteral("var s = lane.step(5); s.on = true; var v = s.velocity; s = null; v"));
        ASSERT_FALSE(result.isError()) << result.toString().toStdString();
        EXPECT_EQ(result.toInt(), 127);
        EXPECT_TRUE(engine.evaluate(QStringLiteral("lane.step(200) === null")).toBool());
        engine.collectGarbage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(step.isNull());
    EXPECT_TRUE(step->isOn());
}

TEST_F(BPCLaneTranslatorTest, Json)
{
    auto t = lane();
    m_map->set("/Lane", laneWith({1, 9, 100}));
    QJsonObject json;
    t->toJson(json, t->getState());
    const QByteArray saved =
        QByteArray::fromBase64(json.value(QStringLiteral("state")).toString().toLatin1());
    EXPECT_EQ(saved.size(), 1024);

    m_map->set("/Lane", laneWith({}));
    t->fromJson(json);
    EXPECT_TRUE(stateOf("/Lane").sameContent(laneWith({1, 9, 100})));

    LogCapture log;
    QJsonObject shortJson;
    shortJson[QStringLiteral("state")] = QString::fromLatin1(QByteArray(1023, '\0').toBase64());
    t->fromJson(shortJson);
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("BPCLane: Wrong Size")), 1);
    EXPECT_TRUE(stateOf("/Lane").sameContent(laneWith({1, 9, 100})));

    zul::refptr<BPCLaneTranslator> foreign(new BPCLaneTranslator(nullptr));
    foreign->replaceState(State::makeTime());
    foreign->fromJson(json);
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("BPCLane: Wrong Type")), 1);
    EXPECT_EQ(foreign->step(0), nullptr); // no property
}

} // namespace
} // namespace trnum
