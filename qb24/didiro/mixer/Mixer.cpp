#include "didiro/mixer/Mixer.h"

#include "didiro/mixer/AudioBuffer.h"
#include "didiro/mixer/AudioDelegate.h"
#include "didiro/mixer/CueChannel.h"
#include "didiro/mixer/MainChannel.h"
#include "didiro/mixer/MixerChannel.h"
#include "didiro/mixer/MixerChannelThread.h"
#include "didiro/mixer/PreviewChannel.h"
#include "didiro/mixer/ZoneChannel.h"
#include "didiro/yqStreamInfo.h"

#include <algorithm>

namespace {

// Indices of the stream descriptions of the fixed chains.
constexpr unsigned kMainInfo = 4;
constexpr unsigned kCueInfo = 5;
constexpr unsigned kZoneInfo = 6;
constexpr unsigned kPreviewInfo = 7;

bool present(float** pair)
{
    return pair && pair[0] && pair[1];
}

float** ownPair(zul::DspChain* chain)
{
    zul::AudioBuffer* buffer = chain ? chain->outputBuffer() : nullptr;
    return buffer ? buffer->channels() : nullptr;
}

// Renders the chain into output (2 channels) from input (2 channels or null).
void render(zul::DspChain* chain, float** input, float** output, int frames)
{
    int status = 0;
    chain->process(2, input, output ? 2 : 0, output, frames, &status, 0);
}

void addScaled(float* destination, const float* source, float gain, int frames)
{
    for (int i = 0; i < frames; ++i)
        destination[i] += gain * source[i];
}

void offsetPair(float* const* source, float** destination, int offset)
{
    destination[0] = source[0] ? source[0] + offset : nullptr;
    destination[1] = source[1] ? source[1] + offset : nullptr;
}

} // namespace

Mixer::Mixer(unsigned channelCount) : Mixer(channelCount, MaxThreads) {}

Mixer::Mixer(unsigned channelCount, unsigned workerCount)
    : m_channelCount(std::min(channelCount, MaxChannels)),
      m_threadCount(std::min(workerCount, m_channelCount > 0 ? m_channelCount - 1 : 0u))
{
    for (auto& info : m_streamInfos) {
        info.reset(new yqStreamInfo);
        info->setInputChannelCount(6);
        info->setOutputChannelCount(6);
        info->setBlockSize(MaxBlockFrames);
    }
    m_cueChannel = zul::refptr<CueChannel>(new CueChannel);
    m_zoneChannel = zul::refptr<ZoneChannel>(new ZoneChannel);
    m_mainChannel = zul::refptr<MainChannel>(new MainChannel);
    m_previewChannel = zul::refptr<PreviewChannel>(new PreviewChannel);
    for (unsigned i = 0; i < m_channelCount; ++i) {
        zul::refptr<MixerChannel> channel(new MixerChannel);
        if (channel->delegate())
            m_mainChannel->addSource(zul::refptr<zul::AudioDelegate>(channel->delegate()));
        m_channels.push_back(channel);
    }
    for (unsigned k = 0; k < m_threadCount; ++k) {
        m_jobs[k] = std::make_shared<MixerChannelJob>();
        m_jobs[k]->channel =
            zul::refptr<zul::DspChain>(m_channels[(m_channelCount - m_threadCount) + k].get());
    }
    reserve(MaxBlockFrames);
}

Mixer::~Mixer()
{
    for (unsigned k = 0; k < MaxThreads; ++k) {
        if (m_threads[k])
            m_threads[k]->finish();
    }
    for (auto& thread : m_threads)
        thread.reset();
}

void Mixer::startThreads()
{
    for (unsigned k = 0; k < m_threadCount; ++k) {
        if (m_threads[k])
            continue;
        m_threads[k].reset(new MixerChannelThread(&m_startSemaphores[k], &m_doneSemaphores[k],
                                                  workerCpu(k), m_jobs[k]));
        m_threads[k]->start();
    }
}

unsigned Mixer::runningThreadCount() const
{
    unsigned count = 0;
    for (const auto& thread : m_threads)
        count += thread ? 1u : 0u;
    return count;
}

MixerChannel* Mixer::channel(unsigned index) const
{
    return index < m_channels.size() ? m_channels[index].get() : nullptr;
}

yqStreamInfo* Mixer::streamInfo(unsigned index) const
{
    return index < 8 ? m_streamInfos[index].get() : nullptr;
}

MixerChannelThread* Mixer::thread(unsigned worker) const
{
    return worker < MaxThreads ? m_threads[worker].get() : nullptr;
}

void Mixer::reserve(int maxFrames)
{
    for (const auto& channel : m_channels)
        channel->reserve(maxFrames);
    m_cueChannel->reserve(maxFrames);
    m_mainChannel->reserve(maxFrames);
    m_zoneChannel->reserve(maxFrames);
    m_previewChannel->reserve(maxFrames);
}

float Mixer::sampleRate() const
{
    return m_streamInfos[0]->getSampleRate();
}

void Mixer::setSampleRate(float rate)
{
    if (!m_streamInfoDirty.load() && m_streamInfos[0]->getSampleRate() == rate)
        return;
    for (unsigned i = 0; i < m_channelCount; ++i) {
        m_streamInfos[i]->setSampleRate(rate);
        m_channels[i]->setStreamInfo(m_streamInfos[i].get());
    }
    // Unused channel descriptions follow too, so that the rate reads the same everywhere.
    for (unsigned i = m_channelCount; i < MaxChannels; ++i)
        m_streamInfos[i]->setSampleRate(rate);
    m_streamInfos[kCueInfo]->setSampleRate(rate);
    m_cueChannel->setStreamInfo(m_streamInfos[kCueInfo].get());
    m_streamInfos[kMainInfo]->setSampleRate(rate);
    m_mainChannel->setStreamInfo(m_streamInfos[kMainInfo].get());
    m_streamInfos[kZoneInfo]->setSampleRate(rate);
    m_zoneChannel->setStreamInfo(m_streamInfos[kZoneInfo].get());
    m_streamInfos[kPreviewInfo]->setSampleRate(rate);
    m_previewChannel->setStreamInfo(m_streamInfos[kPreviewInfo].get());
    m_streamInfoDirty.store(false);
}

void Mixer::idle()
{
    for (const auto& channel : m_channels)
        channel->idle();
    m_previewChannel->idle();
    m_zoneChannel->idle();
    m_cueChannel->idle();
    m_mainChannel->idle();
}

float** Mixer::channelPair(float** channelOuts, unsigned index) const
{
    if (!channelOuts || index >= m_channelCount)
        return nullptr;
    return channelOuts + 2 * index;
}

void Mixer::process(float** mainOut, float** channelOuts, float** cueOut, float** zoneOut,
                    float** input, float** cueIn, float**, int frames)
{
    if (frames <= 0)
        return;
    if (frames <= MaxBlockFrames) {
        runBlock(mainOut, channelOuts, cueOut, zoneOut, input, cueIn, frames);
        return;
    }
    // Longer blocks in slices that fit the chains' buffers; the pairs move along with them.
    float* main[2];
    float* cue[2];
    float* zone[2];
    float* in[2];
    float* cueInput[2];
    float* outs[2 * MaxChannels];
    for (int done = 0; done < frames; done += MaxBlockFrames) {
        const int slice = std::min(MaxBlockFrames, frames - done);
        if (mainOut)
            offsetPair(mainOut, main, done);
        if (cueOut)
            offsetPair(cueOut, cue, done);
        if (zoneOut)
            offsetPair(zoneOut, zone, done);
        if (input)
            offsetPair(input, in, done);
        if (cueIn)
            offsetPair(cueIn, cueInput, done);
        if (channelOuts) {
            for (unsigned i = 0; i < m_channelCount; ++i)
                offsetPair(channelOuts + 2 * i, outs + 2 * i, done);
        }
        runBlock(mainOut ? main : nullptr, channelOuts ? outs : nullptr, cueOut ? cue : nullptr,
                 zoneOut ? zone : nullptr, input ? in : nullptr, cueIn ? cueInput : nullptr, slice);
    }
}

void Mixer::runBlock(float** mainOut, float** channelOuts, float** cueOut, float** zoneOut,
                     float** input, float** cueIn, int frames)
{
    switch (routine()) {
    case Routine::InternalMix:
        processInternalMix(mainOut, channelOuts, cueOut, zoneOut, input, cueIn, frames);
        break;
    case Routine::InternalMixUnthreaded:
        processInternalMixUnthreaded(mainOut, channelOuts, cueOut, zoneOut, input, cueIn, frames);
        break;
    case Routine::Routed:
        processRouted(mainOut, channelOuts, cueOut, zoneOut, input, cueIn, frames);
        break;
    case Routine::RoutedUnthreaded:
        processRoutedUnthreaded(mainOut, channelOuts, cueOut, zoneOut, input, cueIn, frames);
        break;
    }
}

void Mixer::handOff(float** channelOuts, int frames)
{
    // Without running workers (not started yet) their channels are rendered here instead.
    for (unsigned k = 0; k < m_threadCount; ++k) {
        const unsigned c = (m_channelCount - m_threadCount) + k;
        float** pair = channelOuts ? channelPair(channelOuts, c) : ownPair(m_channels[c].get());
        MixerChannelJob& job = *m_jobs[k];
        job.left = pair ? pair[0] : nullptr;
        job.right = pair ? pair[1] : nullptr;
        job.frames = frames;
        if (m_threads[k]) {
            m_startSemaphores[k].release(1);
        } else if (job.left && job.right) {
            float* outputs[2] = {job.left, job.right};
            render(m_channels[c].get(), nullptr, outputs, frames);
        }
    }
}

void Mixer::waitForWorkers()
{
    for (unsigned k = 0; k < m_threadCount; ++k) {
        if (m_threads[k])
            m_doneSemaphores[k].acquire(1);
    }
}

void Mixer::renderCue(float** cueOut, int frames)
{
    float** preview = ownPair(m_previewChannel.get());
    float** cue = ownPair(m_cueChannel.get());
    render(m_previewChannel.get(), nullptr, preview, frames);
    render(m_cueChannel.get(), ownPair(m_mainChannel.get()), cue, frames);
    addScaled(cueOut[0], preview[0], 0.5f, frames);
    addScaled(cueOut[1], preview[1], 0.5f, frames);
    addScaled(cueOut[0], cue[0], 1.0f, frames);
    addScaled(cueOut[1], cue[1], 1.0f, frames);
}

void Mixer::processInternalMix(float** mainOut, float**, float** cueOut, float** zoneOut, float**,
                               float**, int frames)
{
    if (!mainOut || !cueOut || !zoneOut)
        return;
    handOff(nullptr, frames);
    for (unsigned c = 0; c < m_channelCount - m_threadCount; ++c)
        render(m_channels[c].get(), nullptr, ownPair(m_channels[c].get()), frames);
    if (present(zoneOut)) {
        float** zone = ownPair(m_zoneChannel.get());
        render(m_zoneChannel.get(), nullptr, zone, frames);
        addScaled(zoneOut[0], zone[0], 1.0f, frames);
        addScaled(zoneOut[1], zone[1], 1.0f, frames);
    }
    waitForWorkers();
    float** main = ownPair(m_mainChannel.get());
    render(m_mainChannel.get(), nullptr, main, frames);
    if (mainOut[0])
        addScaled(mainOut[0], main[0], 1.0f, frames);
    if (mainOut[1])
        addScaled(mainOut[1], main[1], 1.0f, frames);
    if (present(cueOut))
        renderCue(cueOut, frames);
}

void Mixer::processInternalMixUnthreaded(float** mainOut, float**, float** cueOut, float** zoneOut,
                                         float**, float**, int frames)
{
    if (!mainOut || !cueOut || !zoneOut)
        return;
    for (const auto& channel : m_channels)
        render(channel.get(), nullptr, ownPair(channel.get()), frames);
    float** main = ownPair(m_mainChannel.get());
    render(m_mainChannel.get(), nullptr, main, frames);
    if (mainOut[0] && mainOut[0] == mainOut[1]) {
        // Mono device: both sides at half gain into the one buffer.
        addScaled(mainOut[0], main[0], 0.5f, frames);
        addScaled(mainOut[0], main[1], 0.5f, frames);
    } else {
        if (mainOut[0])
            addScaled(mainOut[0], main[0], 1.0f, frames);
        if (mainOut[1])
            addScaled(mainOut[1], main[1], 1.0f, frames);
    }
    if (present(zoneOut)) {
        float** zone = ownPair(m_zoneChannel.get());
        render(m_zoneChannel.get(), nullptr, zone, frames);
        addScaled(zoneOut[0], zone[0], 1.0f, frames);
        addScaled(zoneOut[1], zone[1], 1.0f, frames);
    }
    if (present(cueOut))
        renderCue(cueOut, frames);
}

void Mixer::processRouted(float**, float** channelOuts, float**, float** zoneOut, float** input,
                          float**, int frames)
{
    if (present(input))
        render(m_mainChannel.get(), input, nullptr, frames);
    if (!channelOuts)
        return;
    handOff(channelOuts, frames);
    for (unsigned c = 0; c < m_channelCount - m_threadCount; ++c) {
        float** pair = channelPair(channelOuts, c);
        if (present(pair))
            render(m_channels[c].get(), nullptr, pair, frames);
    }
    waitForWorkers();
    float** preview = ownPair(m_previewChannel.get());
    render(m_previewChannel.get(), nullptr, preview, frames);
    float** target = channelPair(channelOuts, m_previewOutputIndex.load());
    if (present(target)) {
        addScaled(target[0], preview[0], 1.0f, frames);
        addScaled(target[1], preview[1], 1.0f, frames);
    }
    if (present(zoneOut))
        render(m_zoneChannel.get(), nullptr, zoneOut, frames);
}

void Mixer::processRoutedUnthreaded(float**, float** channelOuts, float** cueOut, float** zoneOut,
                                    float** input, float** cueIn, int frames)
{
    if (channelOuts) {
        for (unsigned c = 0; c < m_channelCount; ++c) {
            float** pair = channelPair(channelOuts, c);
            if (present(pair))
                render(m_channels[c].get(), nullptr, pair, frames);
        }
        float** preview = ownPair(m_previewChannel.get());
        render(m_previewChannel.get(), nullptr, preview, frames);
        float** target = channelPair(channelOuts, m_previewOutputIndex.load());
        if (present(target)) {
            addScaled(target[0], preview[0], 1.0f, frames);
            addScaled(target[1], preview[1], 1.0f, frames);
        }
    }
    if (present(zoneOut))
        render(m_zoneChannel.get(), nullptr, zoneOut, frames);
    if (present(cueOut))
        render(m_cueChannel.get(), present(cueIn) ? cueIn : nullptr, cueOut, frames);
    if (present(input))
        render(m_mainChannel.get(), input, nullptr, frames);
}
