// PlaybackEvents: transport requests of the play/cue control (posted) and the transport notices
// among the modifiers of a deck's stack (sent synchronously on the audio thread).
#pragma once

#include "didiro/events/Acceptable.h"

#include <cstdint>

namespace PlaybackEvents {

// Start playing; accepted when the deck plays now or has taken the request on and starts as
// soon as the audio at the position is buffered.
struct Play : AcceptableEvent
{
    Play() = default;
    explicit Play(bool forced) : force(forced) {}

    // Start even when the reader has no audio at the position.
    bool force = false;
};

struct Stop : AcceptableEvent
{
};

struct StopImmediately : AcceptableEvent
{
};

struct PlayStateChanged : Event
{
    explicit PlayStateChanged(bool isPlaying = false) : playing(isPlaying) {}

    bool playing;
};

// The deck tempo in BPM.
struct TempoChange : Event
{
    explicit TempoChange(double v = 0.0) : value(v) {}

    double value;
};

// The sync modifier's phase correction: a factor, in the same field as the tempo.
struct TempoCorrection : TempoChange
{
    using TempoChange::TempoChange;
};

struct DirectionChange : Event
{
    explicit DirectionChange(uint32_t d = 0, bool isMomentary = false)
        : direction(d), momentary(isMomentary)
    {}

    uint32_t direction; // 0 forward, 1 reverse
    bool momentary;     // true from the deck's "Bleep", false from its "Direction"
};

} // namespace PlaybackEvents
