// BeatAnchorCollection: the anchors of a beat grid. Each anchor pins a beat number to a sample
// position of the track and says how many beats lie between it and the next anchor, so the tempo
// is constant within each segment. It holds the anchors in use and the anchors as analysed (to
// reset an edited grid). The lookups and conversions allocate nothing, take no lock and never
// throw, so the audio thread uses them; the editing operations run on the control threads on a
// grid that is not yet shared.
#pragma once

#include "statemap/base/refcounted.h"

#include <cstdint>
#include <vector>

// One anchor, laid out exactly as in the stored beat data (24 bytes, little-endian there).
struct BeatAnchor
{
    double samplePosition = 0.0;
    int64_t beatIndex = 0;
    uint32_t beatsToNextAnchor = 0;
    uint32_t padding = 0; // written as 0, ignored when read
};
static_assert(sizeof(BeatAnchor) == 24, "beat anchors are stored as 24-byte records");

class BeatAnchorCollection : public zul::refcounted
{
public:
    using Anchors = std::vector<BeatAnchor>;

    // The two placeholder anchors (-1.0 samples, beat -4, 4 beats) and (1.0 samples, beat 0) in
    // both lists.
    BeatAnchorCollection();
    // The anchors in both lists; a list that is not usable (see isUsable) gives the placeholder.
    explicit BeatAnchorCollection(Anchors anchors);
    BeatAnchorCollection(Anchors anchors, Anchors analyzedAnchors);

    const Anchors& anchors() const { return m_anchors; }
    const Anchors& analyzedAnchors() const { return m_analyzedAnchors; }
    // Replace a list; a list that is not usable is refused (false) and nothing changes.
    bool setAnchors(Anchors anchors);
    bool setAnalyzedAnchors(Anchors anchors);
    // Resetting an edited grid: the analysed anchors become the anchors in use.
    void resetToAnalyzedAnchors() { m_anchors = m_analyzedAnchors; }
    // Accepting an analysis (or an edit): the anchors in use become the analysed ones.
    void storeAnchorsAsAnalyzed() { m_analyzedAnchors = m_anchors; }

    static Anchors placeholderAnchors();
    // Whether a list makes a grid the conversions can use: at least two anchors, every sample
    // position finite, sample positions and beat indices strictly increasing, and at least one
    // beat between each anchor and the next. Stored or received lists are checked with it.
    static bool isUsable(const Anchors& anchors);

    // The anchor whose segment is used for a beat position: the first anchor for beats at or
    // before it, the second-last for beats after it, else the last anchor at or before the beat.
    // The last anchor is never returned.
    Anchors::const_iterator getAnchorIteratorBeforeBeatPosition(double beat) const noexcept;
    // The same by sample position.
    Anchors::const_iterator getAnchorIteratorBeforeSamplePosition(double sample) const noexcept;

    // Linear within the segment, extrapolating the first and last segment beyond the grid; the
    // result is snapped (snapToInteger). NaN in gives NaN out.
    double getSamplePositionForBeatPosition(double beat) const noexcept;
    double getBeatPositionForSamplePosition(double sample) const noexcept;
    // Tempo of the segment used for a beat position, in beats per minute at the sample rate.
    double bpmAtBeatPosition(double beat, double sampleRate) const noexcept;

    // A non-negative result within a relative 2^-52 of an integer becomes that integer; negative
    // results, and values that are not finite or beyond 64-bit integers, stay as they are.
    static double snapToInteger(double value) noexcept;

    // Editing operations. Each works on a copy and stores it only when it succeeded: a
    // conversion of a value that is not finite throws zul::nan_cast, one beyond 64-bit integers
    // Boost's negative_overflow or positive_overflow, and the anchors stay as they were.
    //
    // Re-times the grid to a constant tempo over the given length: rewrites the first and the
    // last anchor so that beat 0 keeps its sample position, aligns the first anchor into the bar
    // before sample 0 and trims the grid to the length. Returns the beats removed at the end.
    // A tempo or sample rate that is not positive and finite throws std::invalid_argument.
    int64_t setConstantTempo(double bpm, double length, double sampleRate);
    // Moves the first anchor by whole bars into [-bar, 0) and renumbers the later anchors.
    void alignFirstAnchor();
    // Moves the last anchor to the first beat at or after the length (exactly at the length when
    // that falls on a beat); returns the beats removed (negative when beats were added). The last
    // segment keeps at least one beat.
    int64_t trimToLength(double length);

private:
    static void alignFirstAnchor(Anchors& anchors);
    static int64_t trimToLength(Anchors& anchors, double length);
    static double samplePositionForBeat(const Anchors& anchors, double beat) noexcept;

    Anchors m_anchors;
    Anchors m_analyzedAnchors;
};
