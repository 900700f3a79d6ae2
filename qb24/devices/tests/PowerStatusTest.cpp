// The power status: the reader over power-supply files written into a fixture tree under the
// platform root prefix, the monitor's forwarding, the control's stored values and clamping, and
// the idle-tick rhythm of the readings.
#include "devices/PowerStatusControl.h"
#include "devices/PowerStatusMonitorPrivate.h"
#include "platform/PlatformPaths.h"
#include "tables/PowerSupplyPaths.h"
#include "testsupport/TempDir.h"

#include "HotPlugTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class PowerStatusTest : public hotplugtest::PlatformRootFixture
{
protected:
    void write(const QString& unitPath, const QByteArray& content)
    {
        ASSERT_TRUE(root.writeFile(unitPath.mid(1), content));
    }
    void writeAll(const QByteArray& present, const QByteArray& status, const QByteArray& online,
                  const QByteArray& capacity)
    {
        write(tables::kPowerSupplyBatteryPresentFile, present);
        write(tables::kPowerSupplyBatteryStatusFile, status);
        write(tables::kPowerSupplyAcOnlineFile, online);
        write(tables::kPowerSupplyBatteryCapacityFile, capacity);
    }
};

struct ReadingCase
{
    const char* name;
    QByteArray present, status, online, capacity;
    bool hasBattery, charging, onAc;
    float privateLevel, controlLevel;
};

class PowerStatusReading : public PowerStatusTest, public ::testing::WithParamInterface<ReadingCase>
{
};

TEST_P(PowerStatusReading, ReachesMonitorAndControl)
{
    const ReadingCase& c = GetParam();
    writeAll(c.present, c.status, c.online, c.capacity);
    PowerStatusControl control;
    const PowerStatusMonitorPrivate* reader = control.monitor()->d();
    EXPECT_EQ(reader->hasBattery, c.hasBattery);
    EXPECT_EQ(reader->isCharging, c.charging);
    EXPECT_EQ(reader->isOnAcPowerSource, c.onAc);
    EXPECT_FLOAT_EQ(reader->batteryPowerLevel, c.privateLevel);
    EXPECT_EQ(control.hasBattery(), c.hasBattery);
    EXPECT_EQ(control.isCharging(), c.charging);
    EXPECT_EQ(control.isOnAcPowerSource(), c.onAc);
    EXPECT_FLOAT_EQ(control.batteryPower(), c.controlLevel);
}

INSTANTIATE_TEST_SUITE_P(Files, PowerStatusReading,
                         ::testing::Values(ReadingCase{"TrimmedLines", "1\n", "Charging\n", "1\n",
                                                       "87\n", true, true, true, 0.87f, 0.87f},
                                           ReadingCase{"NotANumber", "1", "Discharging", "0", "abc",
                                                       true, false, false, 0.0f, 0.0f},
                                           ReadingCase{"AboveFull", "1", "Full", "1", "150", true,
                                                       false, true, 1.5f, 1.0f},
                                           ReadingCase{"CaseSensitive", "01", "charging", "yes",
                                                       "-5", false, false, false, -0.05f, 0.0f}),
                         [](const ::testing::TestParamInfo<ReadingCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PowerStatusTest, MissingFilesReadAsNoBatteryWithoutSignals)
{
    PowerStatusMonitorPrivate reader;
    QSignalSpy battery(&reader, &PowerStatusMonitorPrivate::hasBatteryChanged);
    QSignalSpy level(&reader, &PowerStatusMonitorPrivate::batteryPowerLevelChanged);
    reader.poll();
    EXPECT_FALSE(reader.hasBattery);
    EXPECT_FALSE(reader.isOnAcPowerSource);
    EXPECT_EQ(reader.batteryPowerLevel, 0.0f);
    EXPECT_EQ(battery.count(), 0);
    EXPECT_EQ(level.count(), 0);
}

TEST_F(PowerStatusTest, SignalsOnlyValuesThatChangedInReadingOrder)
{
    writeAll("1", "Charging", "1", "40");
    PowerStatusMonitor monitor;
    std::vector<QString> order;
    QObject::connect(&monitor, &PowerStatusMonitor::hasBatteryChanged,
                     [&](bool) { order.push_back("battery"); });
    QObject::connect(&monitor, &PowerStatusMonitor::isChargingChanged,
                     [&](bool) { order.push_back("charging"); });
    QObject::connect(&monitor, &PowerStatusMonitor::isOnAcPowerSourceChanged,
                     [&](bool) { order.push_back("ac"); });
    QObject::connect(&monitor, &PowerStatusMonitor::batteryPowerLevelChanged,
                     [&](float) { order.push_back("level"); });
    monitor.d()->poll();
    EXPECT_EQ(order, (std::vector<QString>{"battery", "charging", "ac", "level"}));

    order.clear();
    monitor.d()->poll();
    EXPECT_TRUE(order.empty());

    write(tables::kPowerSupplyBatteryCapacityFile, "41");
    monitor.d()->poll();
    EXPECT_EQ(order, (std::vector<QString>{"level"}));
}

TEST_F(PowerStatusTest, IdleTicksReadOnTheFirstAndEveryFortiethTick)
{
    PowerStatusControl control;
    QSignalSpy battery(&control, &PowerStatusControl::hasBatteryChanged);
    std::vector<int> readOnTicks;
    for (int tick = 1; tick <= 90; ++tick) {
        // Each tick flips the file: a reading shows up as a change of the control's value.
        write(tables::kPowerSupplyBatteryPresentFile, control.hasBattery() ? "0" : "1");
        const int before = battery.count();
        control.monitor()->d()->pollOnIdleTick();
        if (battery.count() != before)
            readOnTicks.push_back(tick);
    }
    EXPECT_EQ(readOnTicks, (std::vector<int>{1, 41, 81}));
}

} // namespace
