// PowerStatusMonitorPrivate: the last power-supply readings (battery fitted, on AC power,
// charging, battery level) with a change signal each. The main window writes the readings on the
// idle thread and emits the signals of the values that changed.
#pragma once

#include <QObject>

class PowerStatusMonitorPrivate : public QObject
{
    Q_OBJECT

public:
    PowerStatusMonitorPrivate() = default;
    ~PowerStatusMonitorPrivate() override = default;

    int callCounter = 0;
    bool hasBattery = false;
    bool onAcPower = false;
    bool charging = false;
    float batteryLevel = 0.0f;

signals:
    void hasBatteryChanged(bool hasBattery);
    void isOnAcPowerSourceChanged(bool onAcPower);
    void isChargingChanged(bool charging);
    void batteryPowerLevelChanged(float level);
};
