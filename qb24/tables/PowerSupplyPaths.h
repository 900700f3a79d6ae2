// The power-supply status files of the Linux power-supply class that tell whether the unit has a
// battery, whether it charges, how full it is and whether it runs on mains power. Unit paths
// (the readers map them under the platform root prefix); built before main, read-only, usable
// from any thread.
#pragma once

#include <QString>

namespace tables {

// The Smart Battery System battery's folder and the mains adapter's folder (each ends with "/").
extern const QString kPowerSupplyBatteryFolder;
extern const QString kPowerSupplyAcFolder;

// "1" when a battery is fitted.
extern const QString kPowerSupplyBatteryPresentFile;
// "Charging" while the battery charges.
extern const QString kPowerSupplyBatteryStatusFile;
// The charge level in percent, a decimal integer.
extern const QString kPowerSupplyBatteryCapacityFile;
// "1" while the unit runs on its mains adapter.
extern const QString kPowerSupplyAcOnlineFile;

} // namespace tables
