// Helpers of the streaming tests: track files whose every frame can be told from its position,
// sine files, decoders on them, an in-memory source that can hold its readers at a gate, waiting
// without sleeps, and a capture of the log lines written while a test runs.
#pragma once

#include "didiro/stream/AudioSource.h"

#include "testsupport/WavFile.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class zulAudioFormatReader;
class zulFileFactory;

namespace streamtest {

// Frames of one chunk of the streaming buffer.
constexpr int64_t kChunk = 44100;

// The value of a ramp track at a frame: left (frame mod 2^24) / 2^24, right minus that; exact in
// 32-bit float WAV, and different for neighbouring frames at any position.
inline float rampLeft(int64_t frame)
{
    return float(double(frame % 16777216) / 16777216.0);
}
inline float rampRight(int64_t frame)
{
    return -rampLeft(frame);
}

// A stereo 32-bit float ramp of the given frames at the rate.
qbtest::WavData makeRamp(int64_t frames, int sampleRate = 44100);
// A stereo sine of the frequency (amplitude 0.5), 16-bit.
qbtest::WavData makeSine(double frequency, double seconds, int sampleRate = 44100);

// A decoder of the file through the reader registry (null when it does not open).
std::unique_ptr<zulAudioFormatReader> openDecoder(const QString& path);

// Spins (yielding, never sleeping) until the condition holds; false when it did not within the
// time limit.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(20));

// An in-memory ramp source. With the gate closed, every read blocks (counted as waiting) until
// the gate opens or the source is closed; reads after close() deliver nothing.
class RampSource : public AudioSource
{
public:
    // finished, when given, counts every read that returned (it may outlive the source).
    explicit RampSource(int64_t length, bool gateOpen = true, std::atomic<int>* finished = nullptr);
    int64_t read(float* const* channels, int channelCount, int64_t firstFrame,
                 int64_t frameCount) override;
    int64_t length() override { return m_length; }
    void close() override;

    void openGate();
    // Waits until this many reads are blocked at the gate.
    bool waitForWaiting(int readers, std::chrono::milliseconds limit = std::chrono::seconds(20));
    int readsDone() const { return m_readsDone.load(); }

private:
    const int64_t m_length;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_gateOpen;
    bool m_closed = false;
    int m_waiting = 0;
    std::atomic<int> m_readsDone{0};
    std::atomic<int>* m_finished;
};

// Collects log lines while it lives and lets a test wait for one.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    // Whether a line containing the text arrives within the limit.
    bool waitFor(const QString& text, std::chrono::milliseconds limit = std::chrono::seconds(10));
    int count(const QString& text) const;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    std::vector<QString> m_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace streamtest
