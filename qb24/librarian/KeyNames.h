// The table of musical key names in five notations (24 names each, indexed by the key number
// 0..23 of the circle of fifths): 0 mixed sharps and flats, 1 sharps only, 2 flats only, 3 Open
// Key, 4 Camelot; block 5 stands for no key display. Read-only after first use; any thread.
#pragma once

#include <QString>

#include <vector>

namespace librarian {

enum EKeyNameBlock : int {
    KeyNamesMixed = 0,
    KeyNamesSharps = 1,
    KeyNamesFlats = 2,
    KeyNamesOpenKey = 3,
    KeyNamesCamelot = 4,
    KeyNamesNone = 5,
};

constexpr int kKeyNameBlockCount = 5;

// The whole table: 120 names, entry block * 24 + key number.
const QString* keyNameTable();

// The name of the key number in the block; empty for a key outside 0..23 or a block outside
// 0..4 (block 5 is no key display).
QString keyName(int block, int key);

// The key numbers of the block whose names contain `text`, without regard to letter case, in
// ascending order (an empty text is contained in every name); none for a block outside 0..4.
std::vector<int> keyNumbersMatching(int block, const QString& text);

} // namespace librarian
