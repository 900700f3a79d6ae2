// zul::AudioBuffer: a set of non-interleaved channel arrays of 32-bit floats (two channels in
// every buffer of the mixer). A chain's output, its scratch buffer and the receive buffers of
// side-chain stages are such buffers. Contents are written on one audio thread at a time;
// growing the capacity allocates and must happen while no audio thread uses the buffer.
#pragma once

#include "statemap/base/refcounted.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zul {

class AudioBuffer : public refcounted
{
public:
    // A new buffer has channelCount channels of frames zeroed samples (2 x 1024 by default:
    // the largest block the device host hands over).
    explicit AudioBuffer(int channelCount = 2, int frames = 1024);
    ~AudioBuffer() override;

    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    // Ensures a capacity of at least frames samples per channel (reallocating when it is larger
    // than the capacity) and zeroes every channel over the full capacity.
    void resize(int frames);
    // Grows the capacity to at least frames without touching the contents when no growth is
    // needed. Off the audio thread only.
    void reserve(int frames);
    // Zeroes the capacity of every channel.
    void clear();

    float** channels() { return m_pointers.data(); }
    float* channel(int index) { return m_pointers[size_t(index)]; }
    const float* channel(int index) const { return m_pointers[size_t(index)]; }
    // Capacity in samples per channel.
    int frames() const { return m_frames; }
    int channelCount() const { return m_channelCount; }

    // left += left and right += right over frames samples (used to sum chain outputs).
    static void addStereo(float* const* destination, const float* const* source, int frames);

private:
    void allocate(int frames);

    std::vector<std::unique_ptr<float[]>> m_data;
    std::vector<float*> m_pointers;
    int32_t m_frames = 0;
    int32_t m_channelCount = 0;
};

} // namespace zul
