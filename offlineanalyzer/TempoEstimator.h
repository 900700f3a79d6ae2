// TempoEstimator: turns the beats a tracker found into one constant tempo and phase: a
// least-squares line through the beats, the octave chosen from the onset strength between and
// on alternate beats, the tempo folded into the requested range; and the constant beat grid of
// that tempo for the track. Stateless functions; any thread.
#pragma once

#include "didiro/trackdata/BeatGrid.h"

#include <vector>

struct TempoEstimate
{
    bool valid = false;
    double framesPerBeat = 0.0;
    // A beat's position (frames), the first at or after frame 0.
    double firstBeat = 0.0;
    double bpm(double sampleRate) const { return valid ? 60.0 * sampleRate / framesPerBeat : 0.0; }
};

struct OnsetCurve
{
    const std::vector<double>* values = nullptr;
    // The rise of the energy of the drum bodies (below 1 kHz) per hop, aligned with values.
    const std::vector<double>* bodyValues = nullptr;
    int hopFrames = 512;
    // Value k stands for frame k x hopFrames + offsetFrames.
    double offsetFrames = 0.0;
};

namespace TempoEstimator {

// A line through the beats (frames, increasing): its period and phase. Beats that lie more than
// a quarter beat off the line are left out of a second fit. Not valid with fewer than 4 beats.
TempoEstimate fitBeats(const std::vector<double>& beats);

// The estimate at double or half tempo when the onsets say so: onsets between the beats as
// strong as on them double it; every other beat without a drum body (only cymbals) halves it,
// keeping the beats with the bodies. Then folded by octaves into [minimumBpm, maximumBpm].
TempoEstimate chooseOctave(const TempoEstimate& fitted, const OnsetCurve& onsets, double sampleRate,
                           double minimumBpm, double maximumBpm);

// The constant grid of the estimate for a track of `length` frames: beat 0 on the first beat,
// the first anchor in the bar before frame 0, the last at the first beat at or after the
// length; analysed and current anchors alike. Null for an estimate that is not valid.
zul::refptr<BeatGrid> makeGrid(const TempoEstimate& estimate, double sampleRate, double length);

} // namespace TempoEstimator
