// The deck pad path sets: for every pad mode of every deck type, pad by pad, the property paths
// that a press, a shifted press and the pad's display elements are bound to. Two copies exist:
// the one of the deck pad control (the generic "Pad1".."Pad8" nodes under "/Didiro/Deck%1/Pads")
// and the one of the QML pad models, which leaves out the slicer and the columns that hold only
// empty entries. "%1" in a path stands for the deck number (from 1) and is filled in by the
// consumer. Constant data built at compile time; read from any thread.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace tables {

// Eight path templates, entry 0 for pad 1 .. entry 7 for pad 8; an empty text binds nothing.
using PadPathArray = std::array<const char*, 8>;

// One pad mode. A null column does not exist for the mode; a column can also exist and hold
// empty entries (the deck pad control treats an empty state or flash entry of an existing column
// as the pad's action path).
struct PadPathSet
{
    const PadPathArray* actionPaths;
    const PadPathArray* shiftActionPaths;
    const PadPathArray* statePaths;
    const PadPathArray* flashPaths;
    const PadPathArray* labelPaths;
    const PadPathArray* colorPaths;
    const PadPathArray* iconPaths;
    const PadPathArray* backgroundActivePaths;
    const PadPathArray* rejectedPaths;
    // Added to the pad index (0..7) to give the index of the deck's real pad (8 for the lower
    // row of a sampler deck).
    int32_t firstRealPadIndex;
    // Number of pads the set serves (8 in every set).
    int32_t padCount;
};

// The modes of one deck type: mode i uses sets[i].
struct PadModeGroup
{
    const PadPathSet* sets;
    const char* const* modeNames;
    int32_t modeCount;
};

// Number of deck types with pad modes (0 track deck, 1 sampler deck, 2 pattern deck).
constexpr int kDeckPadModeGroupCount = 3;
// Largest padCount of all sets: the number of generic pads a deck pad control creates.
constexpr int kMaxPadCount = 8;

// ---- The deck pad control's copy
// ----------------------------------------------------------------- The groups in deck type order:
// 0 "CUES" "LOOPS" "MANUAL" "AUTO" "ROLL" "SLICER" "FIXED"; 1 "TOP" "BOTTOM"; 2 "SAMPLES"
// "PATTERNS" "MUTE" "REPEAT".
const std::array<PadModeGroup, kDeckPadModeGroupCount>& deckPadModeGroups();
// The mode names of a deck type; empty for a type without pad modes.
QStringList deckPadModeNames(int deckType);
// The set of a mode of a deck type; null when the type or the mode index is out of range.
const PadPathSet* deckPadPathSet(int deckType, int modeIndex);

// The nine paths and the real pad index one generic pad is bound to.
struct ResolvedPadPaths
{
    QString action;
    QString shiftAction;
    QString state;
    QString flash;
    QString label;
    QString color;
    QString icon;
    QString backgroundActive;
    QString rejected;
    // padIndex + firstRealPadIndex, or -1 when the pad is unbound.
    int realPadIndex = -1;
};

// The binding of pad padIndex (0-based) of deck deckNumber (1-based) under `set` as the deck pad
// control applies it: each column's entry with "%1" replaced by the deck number, an empty entry
// or a missing column giving an empty path, except that an empty entry of an existing state or
// flash column gives the action path. Without a set, or for a pad beyond its padCount, every
// path is empty and realPadIndex is -1.
ResolvedPadPaths resolvePadPaths(const PadPathSet* set, int padIndex, int deckNumber);

// A path template with "%1" replaced by the deck number; an empty template stays empty.
QString padPath(const char* pathTemplate, int deckNumber);

// ---- The QML pad models' copy
// -------------------------------------------------------------------- The performance-pad modes of
// the track deck's QML model, numbered as its enumeration.
enum class PerformancePadsMode : int {
    Cue = 0,
    LoopRegion = 1,
    ManualLoop = 2,
    AutoLoop = 3,
    LoopRoll = 4,
    Slicer = 5,
    SlicerFixed = 6,
};
// The deck model's copy: the five sets "CUES", "LOOPS", "MANUAL", "AUTO", "ROLL" with every
// column that holds only empty entries set to none, and the manual-loop set without labels.
const std::array<PadPathSet, 5>& deckModelPadPathSets();
// The slicer pad model's copy of the "SLICER" set.
const PadPathSet& slicerModelPadPathSet();
// The names of the deck model's pad mode groups: "Cue", "Loop1", "Loop2", "Slicer".
QStringList performancePadsModeGroupNames();

} // namespace tables
