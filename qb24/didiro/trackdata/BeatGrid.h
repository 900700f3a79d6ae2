// BeatGrid: the beat grid of a track, a piecewise-constant tempo map between sample positions and
// beat positions (its BeatAnchorCollection), with the sample rate the positions refer to, the
// track's length and whether it belongs to a real track; and its stored byte form (the library's
// beatData column and the analysis's beat-data chunk). Shared by zul::refptr between the control
// threads, the load worker, the track data and the audio thread; a shared grid is never changed
// (editors change a copy and hand it over). The lookups are free of allocation, locks and throws.
#pragma once

#include "didiro/trackdata/BeatAnchorCollection.h"
#include "statemap/base/refptr.h"

#include <QByteArray>

// Tells whether playback has left the tempo segment a beat position lay in. A plain value (no
// allocation), callable as bool(double beat); NaN satisfies no comparison.
struct BeatSegmentPredicate
{
    enum Mode : uint8_t { Never, AtOrAbove, AtOrBelow };
    Mode mode = Never;
    double limit = 0.0;
    bool operator()(double beat) const noexcept
    {
        return mode == AtOrAbove ? beat >= limit : (mode == AtOrBelow ? beat <= limit : false);
    }
};

class BeatGrid : public zul::refcounted
{
public:
    BeatGrid(BeatAnchorCollection anchors, double sampleRate, double length, bool valid);
    // Decodes an uncompressed beat-data blob. A corrupt or truncated blob gives the placeholder
    // grid of createDefault (not valid) and a logged warning; use fromByteArray to tell the two
    // apart.
    explicit BeatGrid(const QByteArray& blob);

    // The placeholder used while a track has no grid: 120 BPM at 44100 Hz over a length of 0.1,
    // anchors (-88200, -4, 5) and (22050, 1), not valid.
    static zul::refptr<BeatGrid> createDefault();
    // A valid 120 BPM grid for a track of the given length (samples) and sample rate: beat 0 at
    // sample 0, beat -4 one bar before it, the last anchor at the first beat at or after the
    // length. A sample rate that is not positive and finite throws std::invalid_argument.
    static zul::refptr<BeatGrid> createForTrack(double sampleRate, double length,
                                                bool valid = true);
    // The grid of a blob, or null (with a logged warning naming the fault) when the blob is
    // corrupt: counts that are negative, 1 or larger than the bytes that follow, a truncated
    // header, a sample rate or length that is not finite, or anchors that are not usable.
    static zul::refptr<BeatGrid> fromByteArray(const QByteArray& blob);

    // The blob: sample rate, length (doubles), valid flag, then the count and the raw 24-byte
    // records of the analysed anchors and of the anchors (counts big-endian, records
    // little-endian).
    QByteArray toByteArray() const;

    const BeatAnchorCollection& anchorCollection() const { return m_anchors; }
    // For editing a grid that is not shared yet.
    BeatAnchorCollection& anchorCollection() { return m_anchors; }
    double sampleRate() const { return m_sampleRate; }
    double length() const { return m_length; }
    bool isValid() const { return m_valid; }
    void setSampleRate(double sampleRate) { m_sampleRate = sampleRate; }
    void setLength(double length) { m_length = length; }
    void setValid(bool valid) { m_valid = valid; }

    // (last beat index - first beat index) / (last sample - first sample) x sample rate x 60.
    double averageBpm() const noexcept;
    // Tempo of the segment used for the beat position.
    double bpmAtBeatPosition(double beat) const noexcept
    {
        return m_anchors.bpmAtBeatPosition(beat, m_sampleRate);
    }

    double getSamplePositionForBeatPosition(double beat) const noexcept
    {
        return m_anchors.getSamplePositionForBeatPosition(beat);
    }
    double getBeatPositionForSamplePosition(double sample) const noexcept
    {
        return m_anchors.getBeatPositionForSamplePosition(sample);
    }

    // Forward play: true once a beat position reaches the next anchor after the segment of
    // `beat`; never in the last segment.
    BeatSegmentPredicate makeSegmentEndPredicate(double beat) const noexcept;
    // Backward play: true once a beat position reaches the anchor that starts the segment of
    // `beat`; never for beats at or before 0.
    BeatSegmentPredicate makeSegmentStartPredicate(double beat) const noexcept;

private:
    void setToDefault();

    BeatAnchorCollection m_anchors;
    double m_sampleRate = 44100.0;
    double m_length = 0.1;
    bool m_valid = false;
};
