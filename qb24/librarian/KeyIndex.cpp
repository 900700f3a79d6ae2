#include "librarian/KeyIndex.h"

namespace librarian {

namespace {

// Root pitch class of each wheel position: C, Am, G, Em, D, Bm, A, F#m, E, C#m, B, G#m, F#, D#m,
// Db, Bbm, Ab, Fm, Eb, Cm, Bb, Gm, F, Dm.
constexpr int kWheelRoot[kKeyCount] = {0, 9, 7, 4,  2, 11, 9, 6, 4,  1, 11, 8,
                                       6, 3, 1, 10, 8, 5,  3, 0, 10, 7, 5,  2};
// Stored index of each wheel position (the same numbers; conversions still go through it).
constexpr int kWheelStoredIndex[kKeyCount] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                              12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};

bool isKey(int index)
{
    return index >= 0 && index < kKeyCount;
}

int wheelFromChromatic(int index)
{
    if (!isKey(index))
        return -1;
    const int pitchClass = index % 12;
    const bool minor = index > 11;
    for (int position = 0; position < kKeyCount; ++position) {
        if (kWheelRoot[position] != pitchClass)
            continue;
        if (((position % 2) == 1) == minor)
            return position;
        for (int next = position + 1; next < kKeyCount; ++next) {
            if (kWheelRoot[next] == pitchClass)
                return next;
        }
        return -1;
    }
    return -1;
}

int wheelFromStored(int index)
{
    for (int position = 0; position < kKeyCount; ++position) {
        if (kWheelStoredIndex[position] == index)
            return position;
    }
    return -1;
}

} // namespace

int keyRootPitchClass(int wheelPosition)
{
    return isKey(wheelPosition) ? kWheelRoot[wheelPosition] : -1;
}

int convertKeyIndex(int index, int from, int to)
{
    if (index == -1)
        return -1;
    switch (from) {
    case KeyFormWheel:
        if (to == KeyFormWheel)
            return index;
        if (to != KeyFormStoredIndex && to != KeyFormChromatic)
            return index;
        // A stored number outside the tables is no key; it never indexes past them.
        if (!isKey(index))
            return -1;
        return to == KeyFormStoredIndex ? kWheelStoredIndex[index] : kWheelRoot[index];
    case KeyFormChromatic: {
        if (to != KeyFormWheel && to != KeyFormStoredIndex)
            return index;
        const int position = wheelFromChromatic(index);
        if (to == KeyFormWheel || position == -1)
            return position;
        return kWheelStoredIndex[position];
    }
    case KeyFormStoredIndex: {
        if (to != KeyFormWheel && to != KeyFormChromatic)
            return index;
        const int position = wheelFromStored(index);
        if (to == KeyFormWheel || position == -1)
            return position;
        return kWheelRoot[position];
    }
    default: return index;
    }
}

} // namespace librarian
