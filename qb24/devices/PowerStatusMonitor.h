// PowerStatusMonitor: owns the power-supply reader (PowerStatusMonitorPrivate) and passes its
// change signals on unchanged. Its parent is the power status control. Idle thread.
#pragma once

#include <QObject>

#include <memory>

class PowerStatusMonitorPrivate;

class PowerStatusMonitor : public QObject
{
    Q_OBJECT

public:
    explicit PowerStatusMonitor(QObject* parent = nullptr);
    // Deletes the reader.
    ~PowerStatusMonitor() override;

    PowerStatusMonitorPrivate* d() const { return m_private.get(); }

signals:
    void hasBatteryChanged(bool hasBattery);
    void isOnAcPowerSourceChanged(bool isOnAcPowerSource);
    void isChargingChanged(bool isCharging);
    void batteryPowerLevelChanged(float batteryPowerLevel);

private:
    std::unique_ptr<PowerStatusMonitorPrivate> m_private;
};
