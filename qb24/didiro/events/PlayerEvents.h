// PlayerEvents and ZonePlayerEvents: the requests and notices between the zone and preview
// player controllers and their players, on the manager the controller shares with its player.
#pragma once

#include "didiro/events/Event.h"

#include <memory>

// Decoded audio of a track for the zone and preview players.
class CompressedAudioSource;

namespace PlayerEvents {

struct PlayState : Event
{
};
struct PlayPause : PlayState
{
};
struct Deactivate : PlayState
{
};
// The track to load; released with the event unless the player takes it over.
struct Load : Event
{
    std::shared_ptr<CompressedAudioSource> track;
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
struct LoadIdleTrack : Event
{
    std::shared_ptr<CompressedAudioSource> track;
};
struct LoadTrackToFade : Event
{
};
struct TrackEnded : Event
{
};

} // namespace ZonePlayerEvents
