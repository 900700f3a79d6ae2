// djfx::DelayBuffer: the stereo ring of the DJ effects that replay recent audio (32 s at 48 kHz).
// Allocated (zeroed) off the audio thread by its owner; written and read on the audio thread.
// Also the home of the effects' beat-time conversions.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace djfx {

class DelayBuffer
{
public:
    static constexpr int32_t Length = 1536100;

    DelayBuffer();
    ~DelayBuffer();
    DelayBuffer(const DelayBuffer&) = delete;
    DelayBuffer& operator=(const DelayBuffer&) = delete;

    // Allocates both zeroed channels; false (and no memory held) when the allocation fails.
    // Never on the audio thread.
    bool allocate();
    bool isAllocated() const { return m_left != nullptr; }
    void release();

    // Zeroes both channels (only when something was written since the last clear).
    void clear();

    int32_t writePosition() const { return m_write; }
    void setWritePosition(int32_t position) { m_write = wrap(position); }

    void write(float left, float right)
    {
        m_left[m_write] = left;
        m_right[m_write] = right;
        m_dirty = true;
        if (++m_write == Length)
            m_write = 0;
    }
    // Writes frames of both channels at the write position onward, wrapping.
    void writeBlock(const float* left, const float* right, int frames);

    float left(int64_t position) const { return m_left[wrap(position)]; }
    float right(int64_t position) const { return m_right[wrap(position)]; }

    // x mod Length in 0 .. Length - 1, also for negative x.
    static int32_t wrap(int64_t x)
    {
        int64_t r = x % Length;
        return int32_t(r < 0 ? r + Length : r);
    }

    // beats x 60000 / bpm, in milliseconds (0 for a tempo that is not positive).
    static float beatMs(float bpm, float beats);
    // floor(0.5 + ms x 0.001 x rate), kept within 0 .. Length - 1.
    static int32_t frames(float ms, float sampleRate);

private:
    struct FreeDeleter
    {
        void operator()(float* p) const { std::free(p); }
    };
    std::unique_ptr<float, FreeDeleter> m_leftStore;
    std::unique_ptr<float, FreeDeleter> m_rightStore;
    float* m_left = nullptr;
    float* m_right = nullptr;
    int32_t m_write = 0;
    bool m_dirty = false;
};

} // namespace djfx
