// The platter motor and jog wheel paths of the input thread: the motor's interval correction as a
// table, and message sequences against real platter and delta translators.
#include "assignments/items/HighSpeedJogWheelAssignment.h"
#include "assignments/items/HighSpeedMotorAssignment.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/DeltaActionTranslator.h"
#include "statemap/translators/PlatterMidiTranslator.h"
#include "statemap/base/refcounted.h"
#include "statemap/tree/BrellixStateMap.h"

#include <QThread>

#include <gtest/gtest.h>

using zulAssignments::Midi::HighSpeedJogWheelAssignment;
using zulAssignments::Midi::HighSpeedMotorAssignment;

namespace {

struct ChangeCounter : Property::Observer, zul::refcounted
{
    int changes = 0;
    void stateChanged(Property*) override { ++changes; }
};

struct TranslatorFixture
{
    zul::refptr<TranslatorFactory> factory{new BrellixTranslatorFactory};
    zul::refptr<StateMap> map{new BrellixStateMap(factory.get())};
    TranslatorFixture() { map->setIdleThread(QThread::currentThreadId()); }
    zul::refptr<Property> property(const char* path, const State& state)
    {
        zul::refptr<Property> p(map->getProperty(path));
        p->setState(state);
        return p;
    }
};

void feed(zulAssignments::Midi::HighSpeedReceiver& receiver,
          std::initializer_list<std::vector<unsigned char>> messages)
{
    for (const auto& bytes : messages) {
        const zulMidiMessage message(bytes.data(), bytes.size());
        receiver.processMessages(nullptr, 1, &message);
    }
}

} // namespace

TEST(HighSpeedAssignments, MotorIntervalsFollowTheHostClockAcrossStampWraps)
{
    const double p = HighSpeedMotorAssignment::kWrapMs;
    const struct
    {
        int lastStamp, stamp;
        double dt, interval;
    } cases[] = {
        // A wrap of the stamp, too short an interval: one wrap added.
        {16000, 100, 484 / 2822.4, 484 / 2822.4 + p},
        // Half a millisecond of stamps over 12 ms of host time: two whole wraps added.
        {1000, 2411, 12.0, 1411 / 2822.4 + 2 * p},
        {0, 5000, 5000 / 2822.4, 5000 / 2822.4},
        // The same stamp again counts as one whole wrap.
        {300, 300, p, p},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.stamp);
        EXPECT_NEAR(HighSpeedMotorAssignment::motorInterval(test.lastStamp, test.stamp, test.dt),
                    test.interval, 1e-9);
    }
}

TEST(HighSpeedAssignments, MotorStreamDrivesThePlatterTranslator)
{
    TranslatorFixture fx;
    auto platter = fx.property("/Didiro/Deck1/PlatterMidi", PlatterMidiTranslator::makeState());
    zul::refptr<ChangeCounter> holder(new ChangeCounter);
    ChangeCounter& counter = *holder;
    platter->addObserver(&counter);
    const int initial = counter.changes;
    zul::refptr<QObjProperty> target(new QObjProperty(platter, nullptr));
    HighSpeedMotorAssignment motor;
    double now = 1000.0;
    motor.clockMs = [&] { return now; };
    motor.setTarget(target.get());
    motor.setChannel(0);
    motor.setCc(0x11);

    feed(motor, {{0xB0, 0x11, 0x7F}, {0xE0, 0x00, 0x00}});
    EXPECT_EQ(counter.changes, initial); // the first stamp only sets the reference
    // 1 kHz: one stamp per millisecond (2822 units), each after a new angle.
    const struct
    {
        unsigned char angle;
        double diff;
    } steps[] = {{0x01, 0.1}, {0x7F, -0.1}, {0x40, -6.4}, {0x3F, 6.3}};
    int stamp = 0;
    for (const auto& step : steps) {
        now += 1.0;
        stamp = (stamp + 2822) & 0x3FFF;
        feed(motor, {{0xB0, 0x11, step.angle},
                     {0xE0, static_cast<unsigned char>(stamp & 0x7F),
                      static_cast<unsigned char>(stamp >> 7)}});
        auto t = platter->translatorAs<PlatterMidiTranslator>();
        EXPECT_NEAR(t->diff(), step.diff, 1e-9);
        EXPECT_NEAR(t->timeStampMs(), now, 1e-9);
        EXPECT_NEAR(t->motorTimeStampDiffMs(), 2822 / 2822.4, 1e-9);
    }
    const int afterStream = counter.changes;
    // Other channels, other controllers and a disabled motor change nothing; re-enabling makes
    // the next stamp a new reference.
    feed(motor, {{0xE1, 0x00, 0x10}, {0xB0, 0x12, 0x05}});
    motor.setEnabled(false);
    feed(motor, {{0xE0, 0x00, 0x10}});
    motor.setEnabled(true);
    feed(motor, {{0xE0, 0x00, 0x20}});
    EXPECT_EQ(counter.changes, afterStream);
    platter->removeObserver(&counter);
}

TEST(HighSpeedAssignments, JogWheelTurnsBecomeIncrementsAndDecrements)
{
    TranslatorFixture fx;
    auto jog = fx.property("/Didiro/Deck1/JogWheel", State::makeDeltaAction());
    zul::refptr<ChangeCounter> holder(new ChangeCounter);
    ChangeCounter& counter = *holder;
    jog->addObserver(&counter);
    zul::refptr<QObjProperty> target(new QObjProperty(jog, nullptr));
    HighSpeedJogWheelAssignment wheel;
    wheel.setTarget(target.get());
    wheel.setEnabled(true);
    wheel.setChannel(0);
    wheel.setCc(0x11);
    wheel.setLsbcc(0x31);
    const auto position = [](double pos) {
        const int raw = static_cast<int>(pos * 16383.0 + 0.5);
        return std::vector<std::vector<unsigned char>>{
            {0xB0, 0x11, static_cast<unsigned char>(raw >> 7)},
            {0xB0, 0x31, static_cast<unsigned char>(raw & 0x7F)}};
    };
    const auto move = [&](double pos) {
        for (const auto& bytes : position(pos))
            feed(wheel, {bytes});
    };
    move(0.99); // the reference
    const int reference = counter.changes;
    const struct
    {
        double position;
        bool invert;
        bool forward; // increment expected
    } steps[] = {
        {0.01, false, true},  // over the wrap: +2 %
        {0.99, false, false}, // back over the wrap: -2 %
        {0.995, true, false}, // inverted
        {0.5, false, false},
    };
    int expectedChanges = reference;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.position);
        wheel.setInvert(step.invert);
        move(step.position);
        ++expectedChanges;
        ASSERT_EQ(counter.changes, expectedChanges);
        const float value = jog->translatorAs<DeltaActionTranslator>()->value();
        EXPECT_EQ(value > 0, step.forward) << value;
    }
    // An LSB without its MSB, and a disabled wheel, change nothing.
    feed(wheel, {{0xB0, 0x31, 0x10}});
    wheel.setEnabled(false);
    move(0.2);
    EXPECT_EQ(counter.changes, expectedChanges);
    jog->removeObserver(&counter);
}
