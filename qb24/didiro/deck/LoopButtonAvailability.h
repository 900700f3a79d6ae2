// LoopButtonAvailability: the rules that decide when a track deck's loop buttons may be used, as
// the loop control applies them at each play-position update: "LoopIn" is unavailable near the
// end of the track in the play direction, and "LoopOut" is offered while a loop-in waits to be
// closed, while the play position lies inside a complete loop, or past the out-reveal position.
// Plain functions over a snapshot of the loop state; any thread.
#pragma once

struct LoopButtonState
{
    // The loop region: in and out positions with their set flags (filled = both set).
    double in = 0.0;
    double out = 0.0;
    bool inSet = false;
    bool outSet = false;
    bool playsBackwards = false;
    // A loop-in waits to be closed ("LoopInState").
    bool loopInPending = false;
    // "LoopOut" currently editable.
    bool loopOutEditable = false;
    double outRevealPosition = 0.0;
    bool outRevealEnabled = false;
};

class LoopButtonAvailability
{
public:
    // An eighth (T) and three eighths (E) of a second in frames, from the truncated rate.
    static double eighthSecond(double sampleRate);
    static double threeEighthsSecond(double sampleRate);

    // Within E of the end in the play direction (the start when playing backwards).
    static bool isNearTrackEdge(double position, bool playsBackwards, double sampleRate,
                                double lengthInFrames);

    // Applies the "LoopOut" rule at `position` to `state` (loopInPending and loopOutEditable are
    // updated in place, as the control mirrors them into "LoopInState" and "LoopOut").
    static void updateLoopOutAvailability(LoopButtonState& state, double position,
                                          double sampleRate);
};
