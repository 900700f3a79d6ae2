// BeatGridEvents: beat-grid replacements and edits of the deck's beat-grid control (posted; the
// beat-grid modifier answers in the event) and the grid notices among the modifiers.
#pragma once

#include "didiro/events/Acceptable.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/ITrackData.h"
#include "didiro/events/StackEvents.h"
#include "didiro/events/TemplateAspect.h"

#include <cstdint>

namespace BeatGridEvents {

struct PlaybackTempoAspect
{
    virtual ~PlaybackTempoAspect() = default;

    // BPM; a reply of the beat-grid modifier.
    double playbackTempo = 120.0;
};

// Plain data.
struct BeatGridAspect
{
    zul::refptr<BeatGrid> newGrid;
    // The grid the same poster sent the previous time.
    zul::refptr<BeatGrid> previousPostedGrid;
};

// Plain data.
struct OptionsAspect
{
    // The new grid's average tempo (BPM, from its first and last anchors).
    double averageBpm = 0.0;
    // The deck's speed ratio, at least 0.0025.
    double tempoFactor = 1.0;
    // Option bits; decks that follow this deck ignore an update with the bit of value 4.
    uint32_t options = 0;
};

struct BeatGridUpdated : Event,
                         PlaybackTempoAspect,
                         BeatGridAspect,
                         OptionsAspect,
                         StackEvents::DeckIndexAspect
{
    // Reply: the grid that was in force on the deck.
    zul::refptr<BeatGrid> replacedGrid;
    zul::refptr<ITrackData> trackData;
};

struct Analyzed : Event
{
};
struct BeatGridDiscontinuity : Event
{
};
// The position (beats) is the beat-grid modifier's answer.
struct InsertAnchorAtPlayPosition : Event, Acceptable, TemplateAspect<double>
{
};
struct DeleteAnchorAtPlayPosition : Event, Acceptable, TemplateAspect<double>
{
};

} // namespace BeatGridEvents
