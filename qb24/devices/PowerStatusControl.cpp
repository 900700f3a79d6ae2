#include "devices/PowerStatusControl.h"

#include "devices/PowerStatusMonitorPrivate.h"

#include <algorithm>

PowerStatusControl::PowerStatusControl(QObject* parent) : QObject(parent), m_monitor(this)
{
    connect(&m_monitor, &PowerStatusMonitor::hasBatteryChanged, this,
            &PowerStatusControl::setHasBattery);
    connect(&m_monitor, &PowerStatusMonitor::isOnAcPowerSourceChanged, this,
            &PowerStatusControl::setIsOnAcPowerSource);
    connect(&m_monitor, &PowerStatusMonitor::isChargingChanged, this,
            &PowerStatusControl::setIsCharging);
    connect(&m_monitor, &PowerStatusMonitor::batteryPowerLevelChanged, this,
            &PowerStatusControl::setBatteryPower);
    m_monitor.d()->poll();
}

PowerStatusControl::~PowerStatusControl() = default;

void PowerStatusControl::setHasBattery(bool hasBattery)
{
    if (hasBattery == m_hasBattery)
        return;
    m_hasBattery = hasBattery;
    emit hasBatteryChanged(hasBattery);
}

void PowerStatusControl::setIsOnAcPowerSource(bool isOnAcPowerSource)
{
    if (isOnAcPowerSource == m_isOnAcPowerSource)
        return;
    m_isOnAcPowerSource = isOnAcPowerSource;
    emit isOnAcPowerSourceChnaged(isOnAcPowerSource);
}

void PowerStatusControl::setIsCharging(bool isCharging)
{
    if (isCharging == m_isCharging)
        return;
    m_isCharging = isCharging;
    emit isChargingChanged(isCharging);
}

void PowerStatusControl::setBatteryPower(float batteryPower)
{
    const float clamped = std::clamp(batteryPower, 0.0f, 1.0f);
    if (clamped == m_batteryPower)
        return;
    m_batteryPower = clamped;
    emit batteryPowerChanged(clamped);
}
