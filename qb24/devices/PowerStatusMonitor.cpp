#include "devices/PowerStatusMonitor.h"

#include "devices/PowerStatusMonitorPrivate.h"

PowerStatusMonitor::PowerStatusMonitor(QObject* parent)
    : QObject(parent), m_private(std::make_unique<PowerStatusMonitorPrivate>())
{
    connect(m_private.get(), &PowerStatusMonitorPrivate::hasBatteryChanged, this,
            &PowerStatusMonitor::hasBatteryChanged);
    connect(m_private.get(), &PowerStatusMonitorPrivate::isOnAcPowerSourceChanged, this,
            &PowerStatusMonitor::isOnAcPowerSourceChanged);
    connect(m_private.get(), &PowerStatusMonitorPrivate::isChargingChanged, this,
            &PowerStatusMonitor::isChargingChanged);
    connect(m_private.get(), &PowerStatusMonitorPrivate::batteryPowerLevelChanged, this,
            &PowerStatusMonitor::batteryPowerLevelChanged);
}

PowerStatusMonitor::~PowerStatusMonitor() = default;
