// zul::SyncDefinitions: the sync modes a deck follows its master with, as the sync events carry
// them (the same numbers as zul::Syncable::Mode). Plain values, any thread.
#pragma once

#include <cstdint>

namespace zul {
namespace SyncDefinitions {

enum Mode : int32_t {
    BarSync = 0,
    BeatSync = 1,
    TempoSync = 2,
    Off = 3, // 3 and above: no sync
};

} // namespace SyncDefinitions
} // namespace zul
