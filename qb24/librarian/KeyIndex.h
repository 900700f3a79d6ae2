// Conversion of a musical key between the three integer forms the program keeps: the stored key
// index of a track (0..23), the chromatic form (the root's pitch class, C = 0 ... B = 11; minor
// keys add 12 as input) and the wheel position (0..23 in circle-of-fifths order, each major key
// at an even position followed by its relative minor). -1 means no key in every form.
// Stateless; any thread.
#pragma once

namespace librarian {

enum EKeyForm : int {
    KeyFormStoredIndex = 0,
    KeyFormChromatic = 1,
    KeyFormWheel = 2,
};

// The number of keys (of wheel positions, of stored indices).
constexpr int kKeyCount = 24;

// Converts `index` from form `from` to form `to`. To the chromatic form the root's pitch class
// comes without the minor offset. -1 stays -1; an index that is no key of its form gives -1;
// an unknown `from` (and an unknown `to`) gives the index unchanged.
int convertKeyIndex(int index, int from, int to);

// The root pitch class of a wheel position (-1 for no key or a number outside 0..23).
int keyRootPitchClass(int wheelPosition);

} // namespace librarian
