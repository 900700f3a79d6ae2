// PowerStatusMonitorPrivate: reads the power-supply files of the Linux power-supply class
// (battery fitted, charging, on mains power, charge level) and emits a signal for each value that
// changed since the last reading. The files are read under the platform root prefix, so a unit
// without them (or a desktop) reads no battery, not charging, not on mains power and level 0.
// Lives on the idle thread: polled once when the user interface is built and on every 40th
// application idle tick; every signal reaches its receivers within the poll.
#pragma once

#include <QObject>
#include <QString>

class PowerStatusMonitorPrivate : public QObject
{
    Q_OBJECT

public:
    // Ticks between two readings of pollOnIdleTick.
    static constexpr int kTicksPerPoll = 40;

    PowerStatusMonitorPrivate();
    ~PowerStatusMonitorPrivate() override;

    // Reads the four files in the order present, status, online, capacity; stores and signals
    // each value that differs from the stored one.
    void poll();
    // Counts one idle tick and polls when the count before it is a multiple of kTicksPerPoll
    // (ticks 1, 41, 81 ... counted from 1).
    void pollOnIdleTick();

    // The first line of a unit file, white space removed at both ends; empty when the file
    // cannot be opened.
    static QString readFirstLine(const QString& unitPath);

    int tickCount = 0;
    bool hasBattery = false;
    bool isOnAcPowerSource = false;
    bool isCharging = false;
    // The capacity divided by 100, unclamped (the control clamps it).
    float batteryPowerLevel = 0.0f;

signals:
    void hasBatteryChanged(bool hasBattery);
    void isOnAcPowerSourceChanged(bool isOnAcPowerSource);
    void isChargingChanged(bool isCharging);
    void batteryPowerLevelChanged(float batteryPowerLevel);
};
