// ElastiqueAudioBuffer: a block of planar frames with its position, as the time-stretching reader
// exchanges it with the stretcher: the input block fetched from the track, and the stretched
// output blocks being played. Sized once by resize() when the reader is prepared; used on the
// audio thread afterwards.
#pragma once

#include "statemap/base/refcounted.h"

#include <vector>

class ElastiqueAudioBuffer : public zul::refcounted
{
public:
    static constexpr int MaxChannels = 8;

    // Channel counts above MaxChannels are cut to it.
    explicit ElastiqueAudioBuffer(int channels);
    ~ElastiqueAudioBuffer() override;

    // Every channel holds n frames (new frames zero); position, frames and offset become 0.
    void resize(int n);

    int channels() const { return m_channels; }
    int capacity() const { return m_capacity; }
    float* const* channelPointers() { return m_pointers.data(); }
    const float* channel(int c) const { return m_pointers[size_t(c)]; }
    float* channel(int c) { return m_pointers[size_t(c)]; }

    // Frame position of the first valid frame (output frames, or input frames for input).
    double position = 0.0;
    // Valid frames.
    int frames = 0;
    // Frames at the start that are not part of the valid data.
    int offset = 0;

private:
    std::vector<std::vector<float>> m_data;
    std::vector<float*> m_pointers;
    int m_channels;
    int m_capacity = 0;
};
