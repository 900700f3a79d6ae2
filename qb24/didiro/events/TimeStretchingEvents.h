// TimeStretchingEvents: prebuffer requests (sent on the completion registry), key lock, pitch,
// speed-threshold and key notices of the time-stretching side of a deck.
#pragma once

#include "didiro/events/Event.h"

#include <cstdint>

namespace TimeStretchingEvents {

struct BeatPositionAspect
{
    explicit BeatPositionAspect(double beat = 0.0) : beatPosition(beat) {}
    virtual ~BeatPositionAspect() = default;

    double beatPosition;
};

// Which position the reader keeps ready: 3 the cue point, 4 to 11 quick cues 1 to 8, 12 the
// start of the active loop, 46 the start of an active loop roll.
struct PrebufferPurposeAspect
{
    explicit PrebufferPurposeAspect(int p = 0) : purpose(p) {}
    virtual ~PrebufferPurposeAspect() = default;

    int purpose;
};

struct KeyLockActiveAspect
{
    explicit KeyLockActiveAspect(bool active = false) : keyLockActive(active) {}
    virtual ~KeyLockActiveAspect() = default;

    bool keyLockActive;
};

struct CreatePreBufferAt : Event, BeatPositionAspect, PrebufferPurposeAspect
{
    CreatePreBufferAt(double beat = 0.0, int p = 0)
        : BeatPositionAspect(beat), PrebufferPurposeAspect(p)
    {}
};

struct KeyLockActive : Event, KeyLockActiveAspect
{
    explicit KeyLockActive(bool active = false) : KeyLockActiveAspect(active) {}
};

struct PitchChanged : TemplateEvent<double>
{
    using TemplateEvent<double>::TemplateEvent;
};

struct BelowSpeedThresholdChanged : TemplateEvent<bool>
{
    using TemplateEvent<bool>::TemplateEvent;
};

// The key index to match and a second value of the requester (-1: no key).
struct KeySync : Event
{
    int32_t key = -1;
    int32_t mode = 0;
};

// The track's key (pitch class, -1 when unknown) and key mode.
struct KeyInfoChanged : Event
{
    int32_t key = -1;
    int32_t mode = 0;
};

} // namespace TimeStretchingEvents
