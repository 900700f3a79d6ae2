#include "platform/NullAudioOutput.h"

#include <QLoggingCategory>

#include <chrono>

Q_LOGGING_CATEGORY(lcNullAudio, "zul.host.nullaudio", QtInfoMsg)

namespace platform {

NullAudioOutput::~NullAudioOutput()
{
    stop();
}

bool NullAudioOutput::start(int sampleRate, int frames, int channels, Callback callback)
{
    if (sampleRate <= 0 || frames <= 0 || channels <= 0 || !callback || m_running.load())
        return false;
    m_callback = std::move(callback);
    m_stop = false;
    m_blocks = 0;
    m_running = true;
    qCInfo(lcNullAudio) << "No audio device could be opened: the audio callback runs from a timer"
                        << "thread at" << sampleRate << "Hz," << frames << "frames per block";
    m_thread =
        std::thread([this, sampleRate, frames, channels] { run(sampleRate, frames, channels); });
    return true;
}

void NullAudioOutput::stop()
{
    if (!m_thread.joinable())
        return;
    m_stop = true;
    m_thread.join();
    m_running = false;
}

void NullAudioOutput::run(int sampleRate, int frames, int channels)
{
    std::vector<std::vector<float>> buffers(channels, std::vector<float>(frames, 0.0f));
    std::vector<float*> pointers(channels);
    for (int c = 0; c < channels; ++c)
        pointers[c] = buffers[c].data();

    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(frames) / double(sampleRate)));
    auto next = Clock::now();
    while (!m_stop.load()) {
        for (auto& b : buffers)
            std::fill(b.begin(), b.end(), 0.0f);
        m_callback(pointers.data(), channels, frames);
        ++m_blocks;
        next += period;
        const auto now = Clock::now();
        if (next < now - 10 * period)
            next = now; // fell far behind (debugger, suspended machine): do not try to catch up
        std::this_thread::sleep_until(next);
    }
}

} // namespace platform
