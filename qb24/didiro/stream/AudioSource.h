// AudioSource: what the threads of a streaming buffer decode from: planar frames at any position
// of one track. Implementations serve several reading threads at once; close() may be called
// from any thread to end running and later reads early.
#pragma once

#include <cstdint>

class AudioSource
{
public:
    virtual ~AudioSource();

    // Reads frameCount frames from firstFrame into channelCount planes; returns the frames
    // delivered (fewer at the end of the track or on a read error, 0 after close()).
    virtual int64_t read(float* const* channels, int channelCount, int64_t firstFrame,
                         int64_t frameCount) = 0;
    // Length of the track in frames.
    virtual int64_t length() = 0;
    // Closes the files behind the source, so that a decode in progress returns soon.
    virtual void close() = 0;
};
