#include "StreamTestSupport.h"

#include "didiro/readers/zulAudioFormatReader.h"
#include "didiro/readers/zulFileFormats.h"
#include "network/files/zulFileFactory.h"

#include <cmath>
#include <thread>

namespace streamtest {

qbtest::WavData makeRamp(int64_t frames, int sampleRate)
{
    qbtest::WavData data;
    data.sampleRate = sampleRate;
    data.channels = 2;
    data.bitsPerSample = 32;
    data.isFloat = true;
    data.samples.resize(size_t(frames) * 2);
    for (int64_t i = 0; i < frames; ++i) {
        data.samples[size_t(2 * i)] = rampLeft(i);
        data.samples[size_t(2 * i + 1)] = rampRight(i);
    }
    return data;
}

qbtest::WavData makeSine(double frequency, double seconds, int sampleRate)
{
    qbtest::WavData data;
    data.sampleRate = sampleRate;
    data.channels = 2;
    data.bitsPerSample = 16;
    const int64_t frames = int64_t(std::llround(seconds * sampleRate));
    data.samples.resize(size_t(frames) * 2);
    for (int64_t i = 0; i < frames; ++i) {
        const float v = float(0.5 * std::sin(2.0 * M_PI * frequency * double(i) / sampleRate));
        data.samples[size_t(2 * i)] = v;
        data.samples[size_t(2 * i + 1)] = v;
    }
    return data;
}

std::unique_ptr<zulAudioFormatReader> openDecoder(const QString& path)
{
    static const auto factory = std::make_shared<zulFileFactory>();
    return zulFileFormats::createReader(*factory, path);
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

RampSource::RampSource(int64_t length, bool gateOpen, std::atomic<int>* finished)
    : m_length(length), m_gateOpen(gateOpen), m_finished(finished)
{}

int64_t RampSource::read(float* const* channels, int channelCount, int64_t firstFrame,
                         int64_t frameCount)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiting;
        m_condition.notify_all();
        m_condition.wait(lock, [this] { return m_gateOpen || m_closed; });
        --m_waiting;
        if (m_closed) {
            if (m_finished)
                ++*m_finished;
            return 0;
        }
    }
    int64_t delivered = 0;
    if (channelCount == 2 && firstFrame >= 0) {
        for (int64_t i = 0; i < frameCount && firstFrame + i < m_length; ++i, ++delivered) {
            channels[0][i] = rampLeft(firstFrame + i);
            channels[1][i] = rampRight(firstFrame + i);
        }
    }
    ++m_readsDone;
    if (m_finished)
        ++*m_finished;
    return delivered;
}

void RampSource::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
    m_condition.notify_all();
}

void RampSource::openGate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gateOpen = true;
    m_condition.notify_all();
}

bool RampSource::waitForWaiting(int readers, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_condition.wait_for(lock, limit, [&] { return m_waiting >= readers; });
}

namespace {

// The capture being filled, guarded with its lines by one mutex that outlives every capture.
std::mutex g_captureMutex;
std::condition_variable g_captureChanged;
LogCapture* g_capture = nullptr;

} // namespace

LogCapture::LogCapture()
{
    {
        std::lock_guard<std::mutex> lock(g_captureMutex);
        g_capture = this;
    }
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    std::lock_guard<std::mutex> lock(g_captureMutex);
    g_capture = nullptr;
}

void LogCapture::handler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    std::lock_guard<std::mutex> lock(g_captureMutex);
    if (!g_capture)
        return;
    g_capture->m_lines.push_back(message);
    g_captureChanged.notify_all();
}

bool LogCapture::waitFor(const QString& text, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(g_captureMutex);
    return g_captureChanged.wait_for(lock, limit, [&] {
        for (const QString& line : m_lines) {
            if (line.contains(text))
                return true;
        }
        return false;
    });
}

int LogCapture::count(const QString& text) const
{
    std::lock_guard<std::mutex> lock(g_captureMutex);
    int n = 0;
    for (const QString& line : m_lines)
        n += line.contains(text) ? 1 : 0;
    return n;
}

} // namespace streamtest
