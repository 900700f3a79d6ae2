#include "tables/FxSlotEffects.h"

namespace tables {

namespace {

const QStringList kStandardBeatLengths{
    QStringLiteral("1/32"), QStringLiteral("1/16"), QStringLiteral("1/8"), QStringLiteral("1/4"),
    QStringLiteral("1/2"),  QStringLiteral("3/4"),  QStringLiteral("1"),   QStringLiteral("2"),
    QStringLiteral("4"),    QStringLiteral("8")};
const QStringList kBitCrushBeatLengths{QStringLiteral("8"), QStringLiteral("16"),
                                       QStringLiteral("32")};

FxSlotEffect effect(const char* name, int index, const char* param, const char* twoState,
                    const char* defaultLength, const QStringList& lengths)
{
    return FxSlotEffect{QString::fromLatin1(name),          index,
                        QString::fromLatin1(param),         QString::fromLatin1(twoState),
                        QString::fromLatin1(defaultLength), lengths};
}

const std::vector<FxSlotEffect> kEffects{
    effect("Echo", 0, "Feedback", "Freeze", "1", kStandardBeatLengths),
    effect("Delay", 1, "", "", "1", kStandardBeatLengths),
    effect("Hall Echo", 2, "Decay", "Freeze", "1", kStandardBeatLengths),
    effect("Ping Pong", 3, "Pan", "", "1", kStandardBeatLengths),
    effect("Auto Gate", 4, "", "", "1", kStandardBeatLengths),
    effect("Flanger", 5, "", "", "1", kStandardBeatLengths),
    effect("Filter LFO", 6, "Resonance", "", "1", kStandardBeatLengths),
    effect("Phaser", 7, "", "", "1", kStandardBeatLengths),
    effect("Bit Crush", 8, "AVG", "", "8", kBitCrushBeatLengths),
    effect("Roll", 9, "", "", "1", kStandardBeatLengths),
    effect("Rev. Roll", 10, "", "", "1", kStandardBeatLengths),
    effect("Beat Break", 11, "Pattern", "", "", QStringList()),
    effect("Scratch", 12, "", "", "1", kStandardBeatLengths),
    effect("Reverb", 13, "Decay", "Freeze", "1", QStringList()),
};

} // namespace

const QStringList& fxSlotStandardBeatLengths()
{
    return kStandardBeatLengths;
}

const QStringList& fxSlotBitCrushBeatLengths()
{
    return kBitCrushBeatLengths;
}

const std::vector<FxSlotEffect>& fxSlotEffects()
{
    return kEffects;
}

} // namespace tables
