// BeatAudioReaderBase: the interface of a deck's beat reader, which renders the audio of a track
// at beat positions (converted to frames through the track's beat grid) and answers the
// position-modifier stack's questions in beats. Held as std::shared_ptr by the deck, the load
// event and the stack; used on the audio thread (the loader sets it up before handing it over).
#pragma once

#include "statemap/base/refptr.h"

#include <memory>
#include <utility>

class BeatGrid;
class ElastiqueFader;

class BeatAudioReaderBase
{
public:
    virtual ~BeatAudioReaderBase() = default;

    // Renders one output frame (channels samples) at the beat position.
    virtual void readFrame(const double& beat, unsigned channels, float* out) = 0;
    // Continues reading at the beat position (after a jump).
    virtual void seek(const double& beat) = 0;
    virtual void setSampleRate(const double& rate) = 0;
    virtual double outputSampleRate() const = 0;
    virtual double sourceSampleRate() const = 0;
    virtual void setBeatGrid(zul::refptr<BeatGrid> grid) = 0;
    virtual zul::refptr<BeatGrid> beatGrid() const = 0;
    virtual double lengthInBeats() const = 0;
    virtual double lengthInSamples() const = 0;
    // Frame position of the last read or seek, and that position in beats.
    virtual double samplePosition() const = 0;
    virtual double beatPosition() const = 0;
    virtual bool isPastEnd() const = 0;
    virtual double minBeat() const = 0;
    virtual double maxBeat() const = 0;
    // Whether the beat's frame lies at or before the track's first frame / at or after its end.
    virtual bool isAtOrBeforeStart(const double& beat) const = 0;
    virtual bool isAtOrAfterEnd(const double& beat) const = 0;
    virtual bool isInBeatRange(double beat) const = 0;
    // Keeps the audio around the beat decoded under the prefetch slot.
    virtual void prepareAtBeat(const int& slot, double beat) = 0;
    virtual bool isPreparedAtBeat(const int& slot, double beat) const = 0;
    // Whether the audio at the beat's frame is buffered (a play request waits for it).
    virtual bool isAvailableAtBeat(double beat) const = 0;
    virtual std::shared_ptr<ElastiqueFader> timeStretcher() const = 0;
    // Fades the output out (true) or in (false) over 20 ms.
    virtual void setMuted(bool muted) = 0;
    virtual bool isMuted() const = 0;
    virtual unsigned fadeFramesRemaining() const = 0;
    virtual void updateBeatRange() = 0;
    // The playable range (minBeat, maxBeat) to which the stack clamps the position.
    virtual std::pair<double, double> beatRange() const = 0;
};
