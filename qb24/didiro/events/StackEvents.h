// StackEvents: the start and stop of a deck's position-modifier stack, its jump and position
// notices, and the other-deck connections of its listeners.
#pragma once

#include "didiro/events/BeatAudioReaderBase.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/events/Event.h"

#include <memory>

namespace StackEvents {

struct DeckIndexAspect
{
    explicit DeckIndexAspect(int index = -1) : deckIndex(index) {}
    virtual ~DeckIndexAspect() = default;

    int deckIndex;
};

// Sent by the track deck on the audio thread when a track is installed. After handling, beatGrid
// holds the grid the reader had before, which the sender releases.
struct Start : Event
{
    zul::refptr<BeatGrid> beatGrid;
    std::shared_ptr<BeatAudioReaderBase> reader;
};

struct Stop : Event
{
};
struct Jump : Event
{
};
// The play position in beats (completion registry, idle thread).
struct BeatChanged : TemplateEvent<double>
{
    using TemplateEvent<double>::TemplateEvent;
};
struct ReachedEndEvent : Event
{
};
struct SetDeckIndex : Event, DeckIndexAspect
{
    explicit SetDeckIndex(int index = -1) : DeckIndexAspect(index) {}
};
struct StartListeningToOtherDeck : Event, DeckIndexAspect
{
    explicit StartListeningToOtherDeck(int index = -1) : DeckIndexAspect(index) {}
};
struct StopListeningToOtherDeck : Event, DeckIndexAspect
{
    explicit StopListeningToOtherDeck(int index = -1) : DeckIndexAspect(index) {}
};

} // namespace StackEvents
