#include "NumericTranslatorsFixture.h"

#include <QtCore/QJsonObject>

#include <thread>

namespace trnum {
namespace {

using PlatterMidiTranslatorTest = NumericTranslatorsTest;

TEST_F(PlatterMidiTranslatorTest, EveryReportIsANewState)
{
    auto t = create<PlatterMidiTranslator>("/Platter", PlatterMidiTranslator::makeState());
    auto counter = countNotifications("/Platter");
    SignalCounter spy(t.get(), &PlatterMidiTranslator::valueChanged);
    t->setValue(0.3, 1000.5, 5.8);
    t->setValue(0.3, 1000.5, 5.8);
    EXPECT_EQ(counter->count, 2);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_DOUBLE_EQ(t->diff(), 0.3);
    EXPECT_DOUBLE_EQ(t->timeStampMs(), 1000.5);
    EXPECT_DOUBLE_EQ(t->motorTimeStampDiffMs(), 5.8);
}

TEST_F(PlatterMidiTranslatorTest, ReportsFromTheMidiThreadAreReadWhole)
{
    auto t = create<PlatterMidiTranslator>("/Platter", PlatterMidiTranslator::makeState());
    std::thread midi([&] {
        for (int i = 1; i <= 200; ++i)
            t->setValue(i, i * 2.0, i * 3.0);
    });
    // Each read of the three fields comes from one report.
    for (int n = 0; n < 200; ++n) {
        const State s = t->getState();
        const double a = s.read<double>(PlatterMidiTranslator::AngleDiffOffset);
        EXPECT_DOUBLE_EQ(s.read<double>(PlatterMidiTranslator::TimeStampMsOffset), a * 2.0);
        EXPECT_DOUBLE_EQ(s.read<double>(PlatterMidiTranslator::MotorTimeStampDiffMsOffset),
                         a * 3.0);
    }
    midi.join();
    EXPECT_DOUBLE_EQ(t->diff(), 200.0);
}

TEST_F(PlatterMidiTranslatorTest, NoJsonAndForeignStates)
{
    auto t =
        create<PlatterMidiTranslator>("/Platter", PlatterMidiTranslator::makeState(1.0, 2.0, 3.0));
    QJsonObject json;
    json[QStringLiteral("keep")] = 1;
    t->toJson(json, t->getState());
    EXPECT_EQ(json.keys(), QStringList{QStringLiteral("keep")});
    auto counter = countNotifications("/Platter");
    t->fromJson(json);
    EXPECT_EQ(counter->count, 0);

    zul::refptr<PlatterMidiTranslator> foreign(new PlatterMidiTranslator(nullptr));
    foreign->replaceState(State::makeTime());
    LogCapture log;
    EXPECT_DOUBLE_EQ(foreign->diff(), 0.0);
    foreign->setValue(1, 2, 3);
    EXPECT_EQ(foreign->getState().type(), TimeTranslator::TypeCode);
    EXPECT_EQ(log.count(QtDebugMsg, QStringLiteral("PlatterMidi: Wrong Type")), 2);
}

} // namespace
} // namespace trnum
