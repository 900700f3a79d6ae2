#include "tables/PowerSupplyPaths.h"

namespace tables {

const QString kPowerSupplyBatteryFolder = QStringLiteral("/sys/class/power_supply/sbs-3-000b/");
const QString kPowerSupplyAcFolder = QStringLiteral("/sys/class/power_supply/wm55-ac-power/");
const QString kPowerSupplyBatteryPresentFile =
    kPowerSupplyBatteryFolder + QStringLiteral("present");
const QString kPowerSupplyBatteryStatusFile = kPowerSupplyBatteryFolder + QStringLiteral("status");
const QString kPowerSupplyBatteryCapacityFile =
    kPowerSupplyBatteryFolder + QStringLiteral("capacity");
const QString kPowerSupplyAcOnlineFile = kPowerSupplyAcFolder + QStringLiteral("online");

} // namespace tables
