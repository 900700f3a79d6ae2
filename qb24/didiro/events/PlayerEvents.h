// PlayerEvents and ZonePlayerEvents: the requests and notices between the zone and preview
// player controllers and their players, on the manager the controller shares with its player.
// The player handles PlayPause, Deactivate and TriggerCrossfade when they are dispatched (the
// audio thread), Load, LoadIdleTrack and UnLoad when they complete (the idle side, or at once on
// the sender's thread when they are sent); it sends TrackEnded and LoadTrackToFade from its idle
// step to the completion handlers of the controllers.
#pragma once

#include "didiro/events/Event.h"
#include "didiro/readers/zulAudioFormatReader.h"

#include <memory>
#include <utility>

namespace PlayerEvents {

struct PlayState : Event
{
    // The player's playing state after it handled the event.
    bool state = false;
};
struct PlayPause : PlayState
{
    // Set by a controller that pauses and resumes the player around a track change of its own;
    // the controller does not report such toggles as user play state.
    bool internal = false;
};
struct Deactivate : PlayState
{
};
// The track to load: its decoder, owned by the event until the player takes it (none: the player
// is left without a track).
struct Load : Event
{
    Load() = default;
    explicit Load(std::unique_ptr<zulAudioFormatReader> r) : reader(std::move(r)) {}
    std::unique_ptr<zulAudioFormatReader> reader;
};
struct UnLoad : Event
{
};
struct TrackEnded : Event
{
};

} // namespace PlayerEvents

namespace ZonePlayerEvents {

struct TriggerCrossfade : PlayerEvents::PlayState
{
};
// The next track of the zone, waiting in the player's idle slot until a crossfade swaps it in.
struct LoadIdleTrack : Event
{
    LoadIdleTrack() = default;
    explicit LoadIdleTrack(std::unique_ptr<zulAudioFormatReader> r) : reader(std::move(r)) {}
    std::unique_ptr<zulAudioFormatReader> reader;
};
struct LoadTrackToFade : Event
{
};
struct TrackEnded : Event
{
};

} // namespace ZonePlayerEvents
