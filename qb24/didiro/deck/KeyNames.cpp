#include "didiro/deck/KeyNames.h"

#include "librarian/KeyIndex.h"
#include "librarian/KeyNames.h"

#include <cmath>

namespace deckkeys {

namespace {
// ln 2 / 12.
constexpr double kSemitoneLog = 0.05776226503788862;
// How far above one half a fraction may lie and still count as one half.
constexpr double kHalfTolerance = 1e-9;

// The library's name block of a display mode: sharps, flats, Open Key, Camelot.
int blockOfDisplayMode(int displayMode)
{
    switch (displayMode) {
    case 0: return librarian::KeyNamesSharps;
    case 1: return librarian::KeyNamesFlats;
    case 2: return librarian::KeyNamesOpenKey;
    case 3: return librarian::KeyNamesCamelot;
    default: return -1;
    }
}
} // namespace

int getKeyIndex(const QString& text)
{
    const QString wanted = text.trimmed();
    if (wanted.isEmpty())
        return -1;
    for (int block = 0; block < librarian::kKeyNameBlockCount; ++block) {
        for (int wheel = 0; wheel < librarian::kKeyCount; ++wheel) {
            if (librarian::keyName(block, wheel).compare(wanted, Qt::CaseInsensitive) == 0)
                return librarian::convertKeyIndex(wheel, librarian::KeyFormWheel,
                                                  librarian::KeyFormStoredIndex);
        }
    }
    return -1;
}

int wheelPosition(int pitchClass, int keyMode)
{
    if (keyMode != 1 && keyMode != 2)
        return -1;
    return librarian::convertKeyIndex(pitchClass + (keyMode - 1) * 12, librarian::KeyFormChromatic,
                                      librarian::KeyFormWheel);
}

KeyName keyNameForRatio(double ratio, int keyMode, int displayMode)
{
    KeyName result;
    if (!(ratio > 0.0) || !std::isfinite(ratio))
        return result;
    const double s = std::log(ratio) / kSemitoneLog + 48.0;
    double p = std::fmod(s, 12.0);
    if (p < 0.0)
        p += 12.0;
    const double f = std::fmod(p, 1.0);
    // Exactly half way goes to the lower key. The constant above is ln 2 / 12 to 16 digits only,
    // so half a semitone comes out 8e-11 above one half: the comparison allows for that.
    const bool upper = f > 0.5 + kHalfTolerance;
    result.pitchClass = (static_cast<int>(p) + (upper ? 1 : 0)) % 12;
    result.cents = (upper ? f - 1.0 : f) * 100.0;
    const int block = blockOfDisplayMode(displayMode);
    const int wheel = wheelPosition(result.pitchClass, keyMode);
    if (block >= 0 && wheel >= 0)
        result.name = librarian::keyName(block, wheel);
    return result;
}

} // namespace deckkeys
