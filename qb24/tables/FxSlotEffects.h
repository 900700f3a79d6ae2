// The effects that an FX slot of an attached LT05 mixer offers, in the mixer's order, with the
// names of their parameters and the beat lengths each can be synced to. Built before main and
// never changed; read-only, usable from any thread.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tables {

struct FxSlotEffect
{
    QString name;              // display name
    int index = 0;             // the effect's number, its position in the table
    QString paramName;         // continuous parameter; empty when it has none
    QString twoStateParamName; // on/off parameter; empty when it has none
    QString defaultBeatLength; // chosen when the effect is selected; may match no entry
    QStringList beatLengths;   // the beat lengths offered (may be empty)
};

// "1/32", "1/16", "1/8", "1/4", "1/2", "3/4", "1", "2", "4", "8".
const QStringList& fxSlotStandardBeatLengths();
// The sample-rate reducer's ("Bit Crush") beat lengths: "8", "16", "32".
const QStringList& fxSlotBitCrushBeatLengths();
// The 14 effects, "Echo" (0) to "Reverb" (13).
const std::vector<FxSlotEffect>& fxSlotEffects();

} // namespace tables
