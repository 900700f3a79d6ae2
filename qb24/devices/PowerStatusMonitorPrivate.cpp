#include "devices/PowerStatusMonitorPrivate.h"

#include "platform/PlatformPaths.h"
#include "tables/PowerSupplyPaths.h"

#include <QFile>

PowerStatusMonitorPrivate::PowerStatusMonitorPrivate() : QObject(nullptr) {}

PowerStatusMonitorPrivate::~PowerStatusMonitorPrivate() = default;

QString PowerStatusMonitorPrivate::readFirstLine(const QString& unitPath)
{
    QFile file(platform::PlatformPaths::map(unitPath));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // A sysfs attribute is one short line; a longer one is no value this reader knows.
    return QString::fromUtf8(file.readLine(256)).trimmed();
}

void PowerStatusMonitorPrivate::poll()
{
    const bool present =
        readFirstLine(tables::kPowerSupplyBatteryPresentFile) == QLatin1String("1");
    if (present != hasBattery) {
        hasBattery = present;
        emit hasBatteryChanged(present);
    }
    const bool charging =
        readFirstLine(tables::kPowerSupplyBatteryStatusFile) == QLatin1String("Charging");
    if (charging != isCharging) {
        isCharging = charging;
        emit isChargingChanged(charging);
    }
    const bool online = readFirstLine(tables::kPowerSupplyAcOnlineFile) == QLatin1String("1");
    if (online != isOnAcPowerSource) {
        isOnAcPowerSource = online;
        emit isOnAcPowerSourceChanged(online);
    }
    bool number = false;
    const int capacity = readFirstLine(tables::kPowerSupplyBatteryCapacityFile).toInt(&number, 10);
    const float level = number ? float(capacity) / 100.0f : 0.0f;
    if (level != batteryPowerLevel) {
        batteryPowerLevel = level;
        emit batteryPowerLevelChanged(level);
    }
}

void PowerStatusMonitorPrivate::pollOnIdleTick()
{
    const int before = tickCount++;
    if (before % kTicksPerPoll == 0)
        poll();
}
