// networkService::BeatInfoMessage: one message of the "BeatInfo" exchange service between units (a
// Qt data stream at version 16, big-endian): subscribe, unsubscribe, or the beat records of the
// sender's decks stamped with the sender's clock. A record carries four doubles (beat, beat
// length, tempo, position in samples); on the wire the first three of every record come first,
// then the positions. Decoding checks every field: a short, overlong or unknown packet, a count
// out of range and a non-finite value are refused. Plain value; any thread.
#pragma once

#include "didiro/deckcontrol/BeatInfoInterface.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <vector>

namespace networkService {

struct BeatInfoMessage
{
    enum Type : qint32 { eSubscribe = 0, eUnsubscribe = 1, eBeatInfo = 2 };
    // More records than any unit has decks: such a packet is refused before a record is read.
    static constexpr int kMaxRecords = 16;

    qint32 type = eBeatInfo;
    int64_t time = 0;
    // Set on the receiving side for an eSubscribe (not transmitted).
    bool subscribeSeen = false;
    std::vector<BeatInfoRecord> records;

    int count() const { return int(records.size()); }

    QByteArray encode() const;
    // False for an empty, short, overlong or unknown packet, a count out of range or a
    // non-finite value (`message` is then left as it was).
    static bool decode(const QByteArray& packet, BeatInfoMessage& message);

    // A record from its four values, and back.
    static BeatInfoRecord makeRecord(double beat, double beatLength, double tempo,
                                     double positionInSamples);
    static std::array<double, 4> values(const BeatInfoRecord& record);
};

} // namespace networkService
