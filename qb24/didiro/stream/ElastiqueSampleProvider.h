// ElastiqueSampleProvider: the face of a deck's decoded track that the time-stretching reader and
// fader read from: whole frames, blocks of frames and interpolated frames at positions of the
// track (mapped for the playing direction first), plus prefetch requests. Every operation runs on
// the audio thread and never blocks. The direction mapping lives here, so that a reader holding
// this face can apply it itself.
#pragma once

#include "didiro/stream/DirectionTranslator.h"

#include <cstdint>
#include <memory>

class ElastiqueSampleProvider
{
public:
    ElastiqueSampleProvider();
    virtual ~ElastiqueSampleProvider();

    // Frames start .. start + count - 1 (each through readFrame) into out[channel][i].
    virtual void readFrames(float* const* out, int channels, int64_t start, int count) = 0;
    // One frame into out[0 .. channels - 1]; false when its audio is not decoded yet (silence).
    virtual bool readFrame(int64_t position, int channels, float* out) = 0;
    // The frame at a fractional position, interpolated over four frames.
    virtual bool readInterpolatedFrame(double position, int channels, float* out) = 0;
    virtual double sampleRate() const = 0;
    virtual int64_t lengthInFrames() const = 0;
    // Asks the streaming threads to decode the position's chunk.
    virtual void requestPosition(double position) = 0;
    virtual bool hasSource() const = 0;
    virtual int channelCount() const = 0;
    // Mode 0 forward, 1 mirrored about the pivot (DirectionTranslator::setMode).
    virtual void setDirection(int mode, double pivot) = 0;

    const DirectionTranslator& directionTranslator() const { return *m_translator; }

protected:
    std::unique_ptr<DirectionTranslator> m_translator;
};
