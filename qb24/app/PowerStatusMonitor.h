// PowerStatusMonitor: owns the private reading object and forwards its change signals. Idle
// thread.
#pragma once

#include <QObject>

#include <memory>

class PowerStatusMonitorPrivate;

class PowerStatusMonitor : public QObject
{
    Q_OBJECT

public:
    explicit PowerStatusMonitor(QObject* parent = nullptr);
    ~PowerStatusMonitor() override;

    PowerStatusMonitorPrivate* d() const { return m_private.get(); }

signals:
    void hasBatteryChanged(bool hasBattery);
    void isOnAcPowerSourceChanged(bool onAcPower);
    void isChargingChanged(bool charging);
    void batteryPowerLevelChanged(float level);

private:
    std::unique_ptr<PowerStatusMonitorPrivate> m_private;
};
