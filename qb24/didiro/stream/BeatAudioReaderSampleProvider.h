// BeatAudioReaderSampleProvider: the face of a deck's decoded track that the beat reader reads
// from: interpolated frames, prefetch slots that keep jump targets decoded, and readiness
// questions. Frames given to prepare, isPrepared and isAvailable are track frames (not mapped for
// the direction); getSample maps its position. Audio thread (prepare also from control threads);
// never blocks.
#pragma once

#include <cstdint>

class BeatAudioReaderSampleProvider
{
public:
    virtual ~BeatAudioReaderSampleProvider();

    // Keeps the chunk of the frame and both neighbours decoded under the prefetch slot.
    virtual void prepare(int64_t frame, int slot) = 0;
    // Whether the slot holds the frame decoded; moves the slot to the frame when it does not hold
    // it at all.
    virtual bool isPrepared(int64_t frame, int slot) = 0;
    // Whether the frame's audio is decoded; requests it when not.
    virtual bool isAvailable(int64_t frame) = 0;
    // The interpolated frame at the position (readInterpolatedFrame).
    virtual bool getSample(const double& position, int channels, float* out) = 0;
    // Length of the track in frames.
    virtual double length() const = 0;
    virtual double sampleRate() const = 0;
    virtual int channelCount() const = 0;
};
