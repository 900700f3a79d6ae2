// PowerStatusControl: the power-supply state as QML sees it (battery fitted, on AC power,
// charging, battery level). Keeps each value its monitor reports and re-emits it when it changed.
// Held by value by the main window; idle thread.
#pragma once

#include "app/PowerStatusMonitor.h"

#include <QObject>

class PowerStatusControl : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasBattery READ hasBattery NOTIFY hasBatteryChanged)
    Q_PROPERTY(bool isOnAcPowerSource READ isOnAcPowerSource NOTIFY isOnAcPowerSourceChnaged)
    Q_PROPERTY(bool isCharging READ isCharging NOTIFY isChargingChanged)
    Q_PROPERTY(float batteryPower READ batteryPower NOTIFY batteryPowerChanged)

public:
    explicit PowerStatusControl(QObject* parent = nullptr);

    bool hasBattery() const { return m_hasBattery; }
    bool isOnAcPowerSource() const { return m_onAcPower; }
    bool isCharging() const { return m_charging; }
    float batteryPower() const { return m_batteryPower; }
    PowerStatusMonitor* monitor() { return &m_monitor; }

signals:
    void hasBatteryChanged(bool hasBattery);
    void isOnAcPowerSourceChnaged(bool onAcPower);
    void isChargingChanged(bool charging);
    void batteryPowerChanged(float level);

private:
    PowerStatusMonitor m_monitor;
    bool m_hasBattery = false;
    bool m_onAcPower = false;
    bool m_charging = false;
    float m_batteryPower = 0.0f;
};
