// RhythmAndKeyDetector: the onset-strength curve, beat positions and musical key of one track,
// fed with the track's mono samples block by block during the analyzer's single decoding pass.
// Beats come from qm-dsp's complex-domain onset detection and its TempoTrackV2 tracker, the key
// from its chromagram key estimator (the key found most often over the track). One object per
// analysis, used by one thread.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class RhythmAndKeyDetector
{
public:
    RhythmAndKeyDetector(int sampleRate, bool detectKey);
    ~RhythmAndKeyDetector();
    RhythmAndKeyDetector(const RhythmAndKeyDetector&) = delete;
    RhythmAndKeyDetector& operator=(const RhythmAndKeyDetector&) = delete;

    // The next `frames` mono samples of the track.
    void process(const float* mono, size_t frames);

    // Runs the beat tracker over the onset curve of everything processed (once, after the last
    // block). Positions are frames of the track, increasing; empty when the track is too short
    // to track (under about 8 seconds).
    std::vector<double> trackBeats();
    // One onset strength per hop, the first covering the track's first frames.
    const std::vector<double>& onsetStrength() const;
    // Per hop the rise of the energy below 1 kHz (kick and snare bodies, no cymbals), aligned
    // with onsetStrength.
    const std::vector<double>& bodyOnsetStrength() const;
    // Frames between two onset values, and the frame an onset value stands for: value k stands
    // for frame k x hopFrames() + onsetOffsetFrames().
    int hopFrames() const;
    double onsetOffsetFrames() const;

    // The key found most often, as a key index (0 C major, 1 A minor, 2 G major ... 23 D minor);
    // -1 when key detection is off or nothing was found.
    int keyIndex() const;
    // The key index of the estimator's key number (1..12 C to B major by semitone, 13..24 C to B
    // minor); -1 for other numbers.
    static int keyIndexOfKeyNumber(int keyNumber);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
