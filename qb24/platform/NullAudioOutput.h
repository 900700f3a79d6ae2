// Stands in for an audio device when none can be opened: a thread of its own calls the audio
// callback block by block at the configured rate, paced by the clock, with the output buffers
// it owns. start()/stop() are called from one control thread; the callback runs on the output's
// thread.
#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace platform {

class NullAudioOutput
{
public:
    // outputs: one buffer of `frames` floats per channel.
    using Callback = std::function<void(float* const* outputs, int channels, int frames)>;

    NullAudioOutput() = default;
    ~NullAudioOutput();
    NullAudioOutput(const NullAudioOutput&) = delete;
    NullAudioOutput& operator=(const NullAudioOutput&) = delete;

    // Starts calling `callback` every frames/sampleRate seconds. False (and nothing started) for
    // a rate, block size or channel count that is not positive, or when already running.
    bool start(int sampleRate, int frames, int channels, Callback callback);
    void stop();
    bool isRunning() const { return m_running.load(); }
    // Blocks delivered since start().
    long long blocksDelivered() const { return m_blocks.load(); }

private:
    void run(int sampleRate, int frames, int channels);

    Callback m_callback;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_blocks{0};
};

} // namespace platform
