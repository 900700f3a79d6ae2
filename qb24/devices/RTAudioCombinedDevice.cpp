#include "devices/RTAudioCombinedDevice.h"

#include "devices/RTAudioDevice.h"
#include "tables/LoggingCategories.h"
#include "devices/zulDeviceCallback.h"
#include "platform/NullAudioOutput.h"
#include "statemap/base/CpuAffinity.h"

#include <rtaudio/RtAudio.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// The CPU the audio callback runs on.
constexpr int kAudioCpu = 3;

// Pins the calling callback thread to the audio CPU, once per thread: a restarted stream gets a
// new thread, which is pinned at its first buffer. (Pinning reads the online CPUs from sysfs and
// makes two system calls, too much to repeat for every buffer.)
void pinCallbackThread()
{
    static thread_local bool pinned = false;
    if (!pinned) {
        zul::setCpuAffinity(kAudioCpu);
        pinned = true;
    }
}

// Render times measured with "-showDidiroRenderTimes": written by the audio thread, reported by
// the idle thread. Shared by every resampler of the process.
struct RenderStatistics
{
    // Running window (audio thread only).
    int64_t totalNs = 0;
    int64_t maxNs = 0;
    int64_t count = 0;
    // The last closed window, published for the idle thread.
    std::atomic<int64_t> reportedTotalNs{0};
    std::atomic<int64_t> reportedMaxNs{0};
    std::atomic<int64_t> reportedCount{0};
    std::atomic<uint64_t> reports{0};
};

RenderStatistics& renderStatistics()
{
    static RenderStatistics statistics;
    return statistics;
}

bool renderTimesRequested()
{
    return QCoreApplication::arguments().contains(
        QString::fromLatin1(RTAudioCombinedDevice::kRenderTimesArgument), Qt::CaseSensitive);
}

void errorCallback(RtAudioError::Type type, const std::string& errorText)
{
    qCCritical(lcDevicemanagerRtaudio())
        << "RTAudio error:" << int(type) << ":" << errorText.c_str();
}

} // namespace

RTAudioCombinedDevice::RTAudioCombinedDevice(zulDeviceCallback* callback,
                                             std::shared_ptr<RtAudio> rtAudio)
    : m_deviceCallback(callback), m_rtAudio(std::move(rtAudio)),
      m_nullOutput(new platform::NullAudioOutput)
{}

RTAudioCombinedDevice::~RTAudioCombinedDevice()
{
    // The owner normally stops the stream first. One still running would call into this object
    // after it is gone: stop it here in that case.
    if (isRunning())
        stop();
    m_nullOutput->stop();
}

bool RTAudioCombinedDevice::setSampleRate(unsigned int rate)
{
    const bool changed = zulCombinedDevice::setSampleRate(rate);
    if (changed && resampler())
        return setUpsamplingRate(m_requestedUpsamplingRate);
    return changed;
}

bool RTAudioCombinedDevice::setUpsamplingRate(unsigned int rate)
{
    qCDebug(lcDevicemanagerRtaudio()) << "Upsampling requested:" << rate;
    stop();
    setUpResampler(rate == kUpsamplingRate);
    m_requestedUpsamplingRate = rate;
    return start();
}

void RTAudioCombinedDevice::setUpResampler(bool upsample)
{
    const bool outputOnly = !m_inputDevice || m_inputDevice->channelCount() == 0;
    if (!upsample || !outputOnly || !m_outputDevice) {
        std::atomic_store(&m_resampler, std::shared_ptr<zul::Resampler>());
        return;
    }
    const unsigned int channels = unsigned(std::max(0, m_outputDevice->channelCount()));
    zul::Resampler::Source source;
    if (renderTimesRequested())
        source = [this](float* const* outputs, unsigned int frames) {
            renderTimed(outputs, frames);
        };
    else
        source = [this](float* const* outputs, unsigned int frames) { render(outputs, frames); };
    std::atomic_store(&m_resampler,
                      std::make_shared<zul::Resampler>(
                          channels, channels, m_outputDevice->bufferSize(), float(sampleRate()),
                          float(kUpsamplingRate), std::move(source), 2));
}

std::shared_ptr<zul::Resampler> RTAudioCombinedDevice::resampler() const
{
    return std::atomic_load(&m_resampler);
}

void RTAudioCombinedDevice::render(float* const* outputs, unsigned int frames)
{
    const int channels = m_outputDevice ? m_outputDevice->channelCount() : 0;
    deliver(0, nullptr, channels, outputs, frames);
}

void RTAudioCombinedDevice::renderTimed(float* const* outputs, unsigned int frames)
{
    QElapsedTimer timer;
    timer.start();
    render(outputs, frames);
    const int64_t elapsed = timer.nsecsElapsed();
    RenderStatistics& statistics = renderStatistics();
    statistics.totalNs += elapsed;
    statistics.maxNs = std::max(statistics.maxNs, elapsed);
    if (++statistics.count > kRendersPerReport) {
        // Logged from the idle tick: the audio thread does not log.
        statistics.reportedTotalNs.store(statistics.totalNs, std::memory_order_relaxed);
        statistics.reportedMaxNs.store(statistics.maxNs, std::memory_order_relaxed);
        statistics.reportedCount.store(statistics.count, std::memory_order_relaxed);
        statistics.reports.fetch_add(1, std::memory_order_release);
        statistics.totalNs = 0;
        statistics.maxNs = 0;
        statistics.count = 0;
    }
}

std::vector<unsigned int> RTAudioCombinedDevice::supportedSampleRates() const
{
    if (!m_outputDevice)
        return {};
    return m_outputDevice->supportedSampleRates();
}

std::vector<unsigned int> RTAudioCombinedDevice::supportedBufferSizes() const
{
    if (!m_outputDevice)
        return {};
    return m_outputDevice->supportedBufferSizes();
}

bool RTAudioCombinedDevice::isActive() const
{
    return isRunning() || m_nullOutput->isRunning();
}

bool RTAudioCombinedDevice::isUsingNullOutput() const
{
    return m_nullOutput->isRunning();
}

unsigned int RTAudioCombinedDevice::streamSampleRate() const
{
    if (!m_rtAudio || !m_rtAudio->isStreamOpen())
        return 0;
    try {
        return m_rtAudio->getStreamSampleRate();
    } catch (const RtAudioError&) {
        return 0;
    }
}

bool RTAudioCombinedDevice::start()
{
    qCDebug(lcDevicemanagerRtaudio()) << "Starting...";
    if (isActive())
        stop();
    m_pinCallbackThread = true;

    const bool hasOutput = m_outputDevice && m_outputDevice->channelCount() >= 1;
    const bool hasInput = m_inputDevice && m_inputDevice->channelCount() >= 1;
    m_inputChannelPointers.assign(hasInput ? std::size_t(m_inputDevice->channelCount()) : 0,
                                  nullptr);
    m_outputChannelPointers.assign(hasOutput ? std::size_t(m_outputDevice->channelCount()) : 0,
                                   nullptr);
    const unsigned int frames = bufferSize();
    if (resampler()) {
        if (openStream(kUpsamplingRate, frames, hasOutput, hasInput)) {
            qCInfo(lcDevicemanagerRtaudio()) << "Started combined device!";
            zulCombinedDevice::start();
            return true;
        }
        // A device with one fixed rate (a JACK server) cannot run at the upsampling rate: it
        // keeps playing at its own rate rather than going silent.
        qCWarning(lcDevicemanagerRtaudio())
            << "The audio device cannot run at" << kUpsamplingRate << "Hz; upsampling is off and"
            << "the stream runs at" << sampleRate() << "Hz";
        std::atomic_store(&m_resampler, std::shared_ptr<zul::Resampler>());
    }
    if (!openStream(sampleRate(), frames, hasOutput, hasInput)) {
        startNullOutput();
        return false;
    }
    qCInfo(lcDevicemanagerRtaudio()) << "Started combined device!";
    zulCombinedDevice::start();
    return true;
}

bool RTAudioCombinedDevice::openStream(unsigned int rate, unsigned int frames, bool hasOutput,
                                       bool hasInput)
{
    RtAudio::StreamParameters outputParameters;
    if (hasOutput) {
        outputParameters.deviceId = m_outputDevice->deviceIndex();
        outputParameters.nChannels = unsigned(m_outputDevice->channelCount());
        outputParameters.firstChannel = 0;
    }
    RtAudio::StreamParameters inputParameters;
    if (hasInput) {
        inputParameters.deviceId = m_inputDevice->deviceIndex();
        inputParameters.nChannels = unsigned(m_inputDevice->channelCount());
        inputParameters.firstChannel = 0;
    }
    RtAudio::StreamOptions options;
    options.flags = RTAUDIO_NONINTERLEAVED | RTAUDIO_MINIMIZE_LATENCY | RTAUDIO_SCHEDULE_REALTIME;
    options.numberOfBuffers = 4;
    options.streamName = "Didiro Audio";
    options.priority = 99;
    qCInfo(lcDevicemanagerRtaudio())
        << "Starting RTAudio stream with samplerate = " << rate << "bufferSize:" << frames;

    try {
        if (!m_rtAudio)
            throw RtAudioError("no RtAudio instance", RtAudioError::NO_DEVICES_FOUND);
        unsigned int streamFrames = frames;
        m_rtAudio->openStream(hasOutput ? &outputParameters : nullptr,
                              hasInput ? &inputParameters : nullptr, RTAUDIO_FLOAT32, rate,
                              &streamFrames, &RTAudioCombinedDevice::audioCallback, this, &options,
                              &errorCallback);
        // With an error callback installed RtAudio may report a failure there instead of
        // throwing: check what it did.
        if (!m_rtAudio->isStreamOpen())
            throw RtAudioError("the stream could not be opened", RtAudioError::SYSTEM_ERROR);
        m_rtAudio->startStream();
        if (!m_rtAudio->isStreamRunning())
            throw RtAudioError("the stream could not be started", RtAudioError::SYSTEM_ERROR);
    } catch (const RtAudioError& error) {
        qCCritical(lcDevicemanagerRtaudio())
            << "Failed starting audio device:" << error.getMessage().c_str();
        try {
            if (m_rtAudio && m_rtAudio->isStreamOpen())
                m_rtAudio->closeStream();
        } catch (const RtAudioError&) {
        }
        return false;
    }
    return true;
}

void RTAudioCombinedDevice::startNullOutput()
{
    const int channels = m_outputChannelPointers.empty() ? 2 : int(m_outputChannelPointers.size());
    const int rate = int(sampleRate());
    const int frames = int(bufferSize());
    qCWarning(lcDevicemanagerRtaudio()) << "No audio stream could be opened; the null audio output"
                                        << "runs the audio callback at" << rate << "Hz," << frames
                                        << "frames," << channels << "channels";
    m_nullOutput->start(rate, frames, channels,
                        [this](float* const* outputs, int channelCount, int frameCount) {
                            if (m_pinCallbackThread.load(std::memory_order_relaxed))
                                pinCallbackThread();
                            m_callbackCount.fetch_add(1, std::memory_order_relaxed);
                            m_lastFrames.store(unsigned(frameCount), std::memory_order_relaxed);
                            deliver(0, nullptr, channelCount, outputs, unsigned(frameCount));
                        });
}

void RTAudioCombinedDevice::stop()
{
    qCDebug(lcDevicemanagerRtaudio()) << "Stopping...";
    if (isRunning() && m_rtAudio) {
        try {
            if (m_rtAudio->isStreamRunning())
                m_rtAudio->stopStream();
            if (m_rtAudio->isStreamOpen())
                m_rtAudio->closeStream();
        } catch (const RtAudioError& error) {
            qCCritical(lcDevicemanagerRtaudio())
                << "Failed stopping audio device:" << error.getMessage().c_str();
        }
    }
    m_nullOutput->stop();
    zulCombinedDevice::stop();
    qCDebug(lcDevicemanagerRtaudio()) << "Stopped";
}

bool RTAudioCombinedDevice::addDevice(zulDevice* device, int setAsPrimary)
{
    auto* rtDevice = dynamic_cast<RTAudioDevice*>(device);
    if (!rtDevice || !(setAsPrimary & 1))
        return false;
    const int type = device->type();
    const bool changesStream = (type == zulDevice::AudioInput && m_inputDevice.get() != rtDevice) ||
                               (type == zulDevice::AudioOutput && m_outputDevice.get() != rtDevice);
    // The callback reads the stream's devices: change them only with the stream stopped.
    const bool restart = changesStream && isActive();
    if (restart)
        stop();
    if (type == zulDevice::AudioInput)
        m_inputDevice = rtDevice;
    else if (type == zulDevice::AudioOutput)
        m_outputDevice = rtDevice;
    const bool result = zulCombinedDevice::addDevice(device, 1);
    if (restart)
        start();
    return result;
}

bool RTAudioCombinedDevice::removeDevice(zulDevice* device)
{
    if (m_inputDevice.get() == device)
        m_inputDevice.reset();
    if (m_outputDevice.get() == device)
        m_outputDevice.reset();
    return zulCombinedDevice::removeDevice(device);
}

bool RTAudioCombinedDevice::isCurrentDevice(zulDevice* device) const
{
    return device && (m_inputDevice.get() == device || m_outputDevice.get() == device);
}

int RTAudioCombinedDevice::audioCallback(void* outputBuffer, void* inputBuffer, unsigned int frames,
                                         double, unsigned int status, void* userData)
{
    auto* self = static_cast<RTAudioCombinedDevice*>(userData);
    self->processBuffer(static_cast<float*>(outputBuffer), static_cast<float*>(inputBuffer), frames,
                        status);
    return 0;
}

void RTAudioCombinedDevice::processBuffer(float* output, float* input, unsigned int frames,
                                          unsigned int status)
{
    if (m_pinCallbackThread.load(std::memory_order_relaxed))
        pinCallbackThread();
    // Logged later on the idle thread: logging here could block the audio thread.
    if (status != 0)
        m_underrunCount.fetch_add(1, std::memory_order_relaxed);
    m_callbackCount.fetch_add(1, std::memory_order_relaxed);
    m_lastFrames.store(frames, std::memory_order_relaxed);

    const int inputCount = input ? int(m_inputChannelPointers.size()) : 0;
    const int outputCount = output ? int(m_outputChannelPointers.size()) : 0;
    for (int i = 0; i < inputCount; ++i)
        m_inputChannelPointers[std::size_t(i)] = input + std::size_t(i) * frames;
    for (int i = 0; i < outputCount; ++i)
        m_outputChannelPointers[std::size_t(i)] = output + std::size_t(i) * frames;
    // The copy keeps the resampler alive until this buffer is done.
    const std::shared_ptr<zul::Resampler> upsampler = std::atomic_load(&m_resampler);
    if (upsampler && outputCount == int(upsampler->channels())) {
        upsampler->process(m_outputChannelPointers.data(), frames);
        return;
    }
    deliver(inputCount, inputCount > 0 ? m_inputChannelPointers.data() : nullptr, outputCount,
            outputCount > 0 ? m_outputChannelPointers.data() : nullptr, frames);
}

void RTAudioCombinedDevice::deliver(int inputCount, float* const* inputs, int outputCount,
                                    float* const* outputs, unsigned int frames)
{
    bool failed = m_deviceCallback == nullptr;
    if (!failed) {
        // An exception must not unwind into RtAudio's (C) callback thread: the block is
        // counted as failed and played as silence.
        try {
            m_deviceCallback->processAudio(nullptr, inputCount, inputs, outputCount, outputs,
                                           frames);
        } catch (...) {
            m_exceptionCount.fetch_add(1, std::memory_order_relaxed);
            failed = true;
        }
    }
    if (failed) {
        for (int i = 0; i < outputCount; ++i)
            std::memset(outputs[i], 0, sizeof(float) * frames);
    }
}

void RTAudioCombinedDevice::reportAudioThreadEvents()
{
    const uint64_t underruns = underrunCount();
    if (underruns != m_reportedUnderruns) {
        qCCritical(lcDevicemanagerRtaudio())
            << "Buffer underrun!"
            << "(" << (underruns - m_reportedUnderruns) << "buffers)";
        m_reportedUnderruns = underruns;
    }
    RenderStatistics& statistics = renderStatistics();
    const uint64_t reports = statistics.reports.load(std::memory_order_acquire);
    if (reports != m_reportedRenderStatistics) {
        m_reportedRenderStatistics = reports;
        const int64_t count = std::max<int64_t>(1, statistics.reportedCount.load());
        qDebug() << "T:" << float(double(statistics.reportedTotalNs.load()) / double(count) / 1.0e6)
                 << "ms"
                 << "M:" << float(double(statistics.reportedMaxNs.load()) / 1.0e6);
    }
    const uint64_t exceptions = exceptionCount();
    if (exceptions != m_reportedExceptions) {
        qCCritical(lcDevicemanagerRtaudio())
            << "Audio processing failed with an exception; blocks played as silence:"
            << (exceptions - m_reportedExceptions);
        m_reportedExceptions = exceptions;
    }
}
