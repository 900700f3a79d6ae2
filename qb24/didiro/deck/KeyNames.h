// Key texts of a track deck: the key index of a key name typed by the user (the key-name parser)
// and the name and cent deviation of the key a pitch ratio lands on, in the notation chosen by
// "/Client/Preferences/Profile/Application/KeyDisplayMode". Stateless; any thread.
#pragma once

#include <QString>

namespace deckkeys {

// The stored key index (0..23) of a key name in any notation (letter case ignored); -1 when the
// text names no key.
int getKeyIndex(const QString& text);

struct KeyName
{
    QString name;       // empty for a mode other than 1 or 2, or for display mode 4 and above
    int pitchClass = 0; // 0..11
    double cents = 0.0; // (-50, 50]
};

// The key that `ratio` (relative to C) lands on: pitch class and cents always, the name in the
// notation of `displayMode` (0 sharps, 1 flats, 2 Open Key, 3 Camelot) for key mode 1 (major)
// or 2 (minor).
KeyName keyNameForRatio(double ratio, int keyMode, int displayMode);

// The wheel position (0..23) of pitch class c in key mode 1 or 2; -1 otherwise.
int wheelPosition(int pitchClass, int keyMode);

} // namespace deckkeys
