// DJFxInterface: the effect interface of a mixer channel's DJ effect; here the effect types that
// the effect events carry. Plain values, any thread.
#pragma once

#include <cstdint>

class DJFxInterface
{
public:
    virtual ~DJFxInterface() = default;

    enum FxType : int32_t {
        None = 0,
        Echo = 1,
        Delay = 2,
        Hall = 3,
        PingPong = 4,
        AutoGate = 5,
        Flanger = 6,
        LfoFilter = 7,
        Phaser = 8,
        Crush = 9,
        Roll = 10,
        RevRoll = 11,
        BeatBreak = 12,
        Scratch = 13,
        Reverb = 14,
    };
};
