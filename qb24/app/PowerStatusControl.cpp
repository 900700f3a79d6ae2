#include "app/PowerStatusControl.h"

PowerStatusControl::PowerStatusControl(QObject* parent) : QObject(parent), m_monitor(this)
{
    connect(&m_monitor, &PowerStatusMonitor::hasBatteryChanged, this, [this](bool value) {
        if (value != m_hasBattery) {
            m_hasBattery = value;
            emit hasBatteryChanged(value);
        }
    });
    connect(&m_monitor, &PowerStatusMonitor::isOnAcPowerSourceChanged, this, [this](bool value) {
        if (value != m_onAcPower) {
            m_onAcPower = value;
            emit isOnAcPowerSourceChnaged(value);
        }
    });
    connect(&m_monitor, &PowerStatusMonitor::isChargingChanged, this, [this](bool value) {
        if (value != m_charging) {
            m_charging = value;
            emit isChargingChanged(value);
        }
    });
    connect(&m_monitor, &PowerStatusMonitor::batteryPowerLevelChanged, this, [this](float value) {
        if (value != m_batteryPower) {
            m_batteryPower = value;
            emit batteryPowerChanged(value);
        }
    });
}
