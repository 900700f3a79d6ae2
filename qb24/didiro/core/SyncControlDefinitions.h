// SyncControlDefinitions: who leads the unit's tempo (the master source): a deck by its index,
// the global master tempo, an external source or nobody. Plain values, any thread.
#pragma once

#include <cstdint>

namespace SyncControlDefinitions {

enum SyncSource : int32_t {
    Deck1 = 0,
    Deck2 = 1,
    Deck3 = 2,
    Deck4 = 3,
    GlobalMasterTempo = 4,
    External = 5,
    NoSource = 6, // the initial state; never converted from an integer
};

// An integer 0..5 as a source; anything else throws std::invalid_argument("tried to convert
// invalid int to SyncSource").
SyncSource toSyncSource(int value);
// A deck index 0..3.
inline bool isDeckSource(int source)
{
    return source >= Deck1 && source <= Deck4;
}

} // namespace SyncControlDefinitions
