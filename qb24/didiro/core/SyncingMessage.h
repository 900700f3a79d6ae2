// SyncingMessage: one message of the "Syncing" exchange service between units (a Qt data stream
// at version 16, big-endian): its type, and per type the sender's clock time, bar phase and tempo
// (beat, master taken) or role (role announcement). Decoding checks every field: a short or
// unknown packet, a non-finite or out-of-range value is refused. Plain value; any thread.
#pragma once

#include <QByteArray>

#include <cstdint>

struct SyncingMessage
{
    enum Type : qint32 {
        eBeat = 4,
        eMasterReleased = 5,
        eMasterTaken = 6,
        eRoleAnnouncement = 7,
        eMasterRequest = 8,
    };
    // The tempo range a peer's beat record must lie in (the master tempo's range).
    static constexpr double kMinimumTempo = 1.0;
    static constexpr double kMaximumTempo = 1000.0;

    qint32 type = eBeat;
    int64_t time = 0;
    double barPhase = 0.0;
    double tempo = 0.0;
    qint16 role = 0;

    QByteArray encode() const;
    // False for an empty, short, unknown or out-of-range packet (`message` is then undefined).
    static bool decode(const QByteArray& packet, SyncingMessage& message);
};
