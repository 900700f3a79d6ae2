#include "librarian/KeyNames.h"

#include "librarian/KeyIndex.h"

#include <array>

namespace librarian {

namespace {

constexpr const char* kNames[kKeyNameBlockCount * kKeyCount] = {
    // Mixed: sharps up to F# major and D# minor, flats from Db major and Bb minor on.
    "C",
    "Am",
    "G",
    "Em",
    "D",
    "Bm",
    "A",
    "F#m",
    "E",
    "C#m",
    "B",
    "G#m",
    "F#",
    "D#m",
    "Db",
    "Bbm",
    "Ab",
    "Fm",
    "Eb",
    "Cm",
    "Bb",
    "Gm",
    "F",
    "Dm",
    // Sharps only.
    "C",
    "Am",
    "G",
    "Em",
    "D",
    "Bm",
    "A",
    "F#m",
    "E",
    "C#m",
    "B",
    "G#m",
    "F#",
    "D#m",
    "C#",
    "A#m",
    "G#",
    "Fm",
    "D#",
    "Cm",
    "A#",
    "Gm",
    "F",
    "Dm",
    // Flats only.
    "C",
    "Am",
    "G",
    "Em",
    "D",
    "Bm",
    "A",
    "Gbm",
    "E",
    "Dbm",
    "B",
    "Abm",
    "Gb",
    "Ebm",
    "Db",
    "Bbm",
    "Ab",
    "Fm",
    "Eb",
    "Cm",
    "Bb",
    "Gm",
    "F",
    "Dm",
    // Open Key.
    "1d",
    "1m",
    "2d",
    "2m",
    "3d",
    "3m",
    "4d",
    "4m",
    "5d",
    "5m",
    "6d",
    "6m",
    "7d",
    "7m",
    "8d",
    "8m",
    "9d",
    "9m",
    "10d",
    "10m",
    "11d",
    "11m",
    "12d",
    "12m",
    // Camelot.
    "8B",
    "8A",
    "9B",
    "9A",
    "10B",
    "10A",
    "11B",
    "11A",
    "12B",
    "12A",
    "1B",
    "1A",
    "2B",
    "2A",
    "3B",
    "3A",
    "4B",
    "4A",
    "5B",
    "5A",
    "6B",
    "6A",
    "7B",
    "7A",
};

} // namespace

const QString* keyNameTable()
{
    static const std::array<QString, kKeyNameBlockCount* kKeyCount> table = [] {
        std::array<QString, kKeyNameBlockCount * kKeyCount> names;
        for (int i = 0; i < kKeyNameBlockCount * kKeyCount; ++i)
            names[i] = QString::fromLatin1(kNames[i]);
        return names;
    }();
    return table.data();
}

QString keyName(int block, int key)
{
    if (block < 0 || block >= kKeyNameBlockCount || key < 0 || key >= kKeyCount)
        return QString();
    return keyNameTable()[block * kKeyCount + key];
}

std::vector<int> keyNumbersMatching(int block, const QString& text)
{
    std::vector<int> keys;
    if (block < 0 || block >= kKeyNameBlockCount)
        return keys;
    const QString* names = keyNameTable() + block * kKeyCount;
    for (int key = 0; key < kKeyCount; ++key) {
        if (names[key].contains(text, Qt::CaseInsensitive))
            keys.push_back(key);
    }
    return keys;
}

} // namespace librarian
