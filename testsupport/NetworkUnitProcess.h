// One unit of a two-unit run: the built program started inside one network namespace of a
// qbtest::NetworkNamespacePair, with a data root of its own (and so its own "NetworkUuid"), its
// own instance key and networking on, playing to a JACK server (or, without one, to a server
// name nobody has: its null output). Drives it through the property console: values, presses,
// a click track loaded on deck 1. Lives on the caller's thread.
#pragma once

#include "testsupport/PlayerProcess.h"
#include "testsupport/TempDir.h"

#include <QString>

namespace qbtest {

class NetworkNamespacePair;

class NetworkUnitProcess
{
public:
    NetworkUnitProcess(const QString& program, const NetworkNamespacePair& pair, int side,
                       const QString& jackServer = QString(), int timeoutMs = 60000);

    // Started and through its start-up sequence.
    bool isStarted() const { return m_started; }
    PlayerProcess& player() { return m_player; }
    const TempDir& root() const { return m_root; }

    // The text of a String property, the number of a numeric one (empty, NaN when there is none).
    QString text(const QString& path);
    double number(const QString& path);
    bool isOn(const QString& path);
    // "set" through the console; true when it answered "ok".
    bool set(const QString& path, const QString& json);
    bool setOn(const QString& path, bool on);
    // On, then off.
    bool press(const QString& path);
    // Loads a click track of `seconds` at `bpm` (first click at `offsetSeconds`, `rate` Hz) on
    // deck 1 and waits until it is analysed; key lock off, so the deck plays the clicks as
    // written, only faster or slower.
    bool loadClicks(double bpm, double offsetSeconds, int rate, double seconds = 120.0);

private:
    TempDir m_root;
    PlayerProcess m_player;
    bool m_started = false;
};

} // namespace qbtest
