// PowerStatusControl: the power-supply state as QML sees it ("powerStatusControl" of the script
// root): battery fitted, on mains power, charging and the battery level (0 to 1). Keeps the last
// value its monitor reported and emits a change signal when a value changes. Built by the main
// window (which polls the monitor on its idle tick) and read by QML, all on the idle thread.
#pragma once

#include "devices/PowerStatusMonitor.h"

#include <QObject>

class PowerStatusControl : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasBattery READ hasBattery NOTIFY hasBatteryChanged)
    Q_PROPERTY(bool isOnAcPowerSource READ isOnAcPowerSource NOTIFY isOnAcPowerSourceChnaged)
    Q_PROPERTY(bool isCharging READ isCharging NOTIFY isChargingChanged)
    Q_PROPERTY(float batteryPower READ batteryPower NOTIFY batteryPowerChanged)

public:
    // Builds the monitor, connects it and polls the power supply once.
    explicit PowerStatusControl(QObject* parent = nullptr);
    ~PowerStatusControl() override;

    bool hasBattery() const { return m_hasBattery; }
    bool isOnAcPowerSource() const { return m_isOnAcPowerSource; }
    bool isCharging() const { return m_isCharging; }
    float batteryPower() const { return m_batteryPower; }
    PowerStatusMonitor* monitor() { return &m_monitor; }

public slots:
    // Store and signal a value that differs from the stored one.
    void setHasBattery(bool hasBattery);
    void setIsOnAcPowerSource(bool isOnAcPowerSource);
    void setIsCharging(bool isCharging);
    // Clamped to 0..1 first.
    void setBatteryPower(float batteryPower);

signals:
    void hasBatteryChanged(bool hasBattery);
    void isOnAcPowerSourceChnaged(bool isOnAcPowerSource);
    void isChargingChanged(bool isCharging);
    void batteryPowerChanged(float batteryPower);

private:
    bool m_hasBattery = false;
    bool m_isOnAcPowerSource = false;
    bool m_isCharging = false;
    float m_batteryPower = 0.0f;
    PowerStatusMonitor m_monitor;
};
