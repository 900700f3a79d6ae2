// PadPalette: the colours of the pads that imported cue points and loops take when the other
// program gave none: the colour property "/Scheme/ActionPanel/PadPalette/Color<slot + 1>" of the
// state map. A loop without a palette colour is white; a cue keeps no colour. Read on the import
// job's thread (the properties are read, never created).
#pragma once

#include "importers/jobs/LibraryMirror.h"

#include <QColor>

#include <optional>

class StateMap;

class PadPalette
{
public:
    // The palette colour of a zero-based slot; none without a colour property.
    static std::optional<QColor> colour(StateMap* map, int slot);
    // The colour of a loop slot: the palette's, white without one.
    static QColor loopColour(StateMap* map, int slot);
    // The colours LibraryMirror gives markers without their own (null map: none at all).
    static LibraryMirror::SlotColour slotColours(StateMap* map);
};
