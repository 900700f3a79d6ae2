#include "didiro/mixer/DspChain.h"

#include "didiro/mixer/AudioBuffer.h"
#include "didiro/mixer/AudioDelegate.h"
#include "didiro/yqStreamInfo.h"

#include <QLoggingCategory>

#include "tables/LoggingCategories.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace zul {

namespace {
constexpr uint8_t kWalking = 0x80;
// A publisher waiting for the audio side's walk yields this often, then waits in steps well
// below one block (256 frames at 48 kHz: 5.3 ms).
constexpr int kYieldSteps = 64;
constexpr std::chrono::microseconds kWaitStep{200};
constexpr int kMaxChannels = 8;
} // namespace

template <class List>
void DspChain::Published<List>::publish(List copy)
{
    // While the audio side still walks a list it took before the last publication, that list is
    // the one to be replaced. The walk ends within one block: the wait re-checks in short steps
    // (yielding first, then a fraction of a block at a time).
    for (int step = 0;; ++step) {
        const uint8_t state = readState.load(std::memory_order_acquire);
        if (!(state & kWalking) || (state & 1) == published.load(std::memory_order_acquire))
            break;
        waits.fetch_add(1, std::memory_order_relaxed);
        if (step < kYieldSteps)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(kWaitStep);
    }
    const uint8_t target = uint8_t(published.load() ^ 1);
    lists[target] = std::move(copy);
    published.store(target, std::memory_order_release);
}

template <class List>
const List& DspChain::Published<List>::acquire()
{
    uint8_t index;
    for (;;) {
        index = published.load(std::memory_order_acquire);
        readState.store(uint8_t(kWalking | index));
        // A publication between the two loads would make the control side write the list just
        // marked; take the newer one then.
        if (published.load() == index)
            break;
    }
    return lists[index];
}

int DspChain::publishWaits() const
{
    return m_sources.waits.load() + m_publishedStages.waits.load();
}

DspChain::DspChain() : m_scratch(new AudioBuffer(2, 1024)) {}

DspChain::~DspChain()
{
    m_publishedStages.lists[0].clear();
    m_publishedStages.lists[1].clear();
    m_stages.clear();
    m_sources.lists[0].clear();
    m_sources.lists[1].clear();
    m_delegate.reset();
    m_sourceList.clear();
    m_scratch.reset();
}

bool DspChain::setDsp(Dsp* dsp, unsigned index)
{
    if (index >= MaxStages) {
        qCWarning(lcBrellixDidiro) << "DspChain::setDsp: index" << index << "is beyond the"
                                   << MaxStages << "stages of a chain";
        return false;
    }
    if (m_stages.size() < index + 1)
        m_stages.resize(index + 1);
    if (m_stages[index].get() == dsp)
        return true;
    yqStreamInfo* info = streamInfo();
    if (dsp && info) {
        const bool unprepared = !dsp->streamInfo();
        const bool otherRate = dsp->sampleRate() != info->getSampleRate();
        const bool smallerBlock = info->getBlockSize() < dsp->preparedBlockSize();
        if (unprepared || otherRate || smallerBlock)
            dsp->setStreamInfo(info);
    }
    m_stages[index] = dsp;
    m_publishedStages.publish(m_stages);
    return true;
}

Dsp* DspChain::dsp(unsigned index) const
{
    return index < m_stages.size() ? m_stages[index].get() : nullptr;
}

void DspChain::addSource(const refptr<AudioDelegate>& source)
{
    m_sourceList.push_back(source);
    if (source)
        source->setRampStep(rampStep());
    m_sources.publish(m_sourceList);
}

void DspChain::setDelegate(const refptr<AudioDelegate>& delegate)
{
    m_delegate = delegate;
    if (m_delegate)
        m_delegate->setRampStep(rampStep());
}

AudioBuffer* DspChain::outputBuffer() const
{
    return m_delegate ? m_delegate->buffer() : nullptr;
}

int DspChain::process(int inputCount, float** input, int outputCount, float** output,
                      int frameCount, int* blockContext, int startFrame)
{
    if (!output || outputCount <= 0 || frameCount <= 0)
        return 0;
    AudioBuffer* own = outputBuffer();
    if (m_clearOwnOutput.load() && own && own->channelCount() > 0 && output[0] == own->channel(0))
        own->clear();

    const int capacity = m_scratch->frames();
    if (frameCount <= capacity)
        return processSlice(inputCount, input, outputCount, output, frameCount, blockContext,
                            startFrame);

    // A block larger than the buffers is run in slices, so that no stage writes past them.
    const int inCount = std::min(inputCount, kMaxChannels);
    const int outCount = std::min(outputCount, kMaxChannels);
    float* in[kMaxChannels];
    float* out[kMaxChannels];
    for (int done = 0; done < frameCount; done += capacity) {
        for (int c = 0; c < inCount && input; ++c)
            in[c] = input[c] + done;
        for (int c = 0; c < outCount; ++c)
            out[c] = output[c] + done;
        processSlice(inCount, input ? in : nullptr, outCount, out,
                     std::min(capacity, frameCount - done), blockContext, startFrame);
    }
    return 0;
}

int DspChain::processSlice(int inputCount, float** input, int outputCount, float** output,
                           int frameCount, int* blockContext, int startFrame)
{
    int context = blockContext ? *blockContext : 0;

    const SourceList& sources = m_sources.acquire();
    for (const refptr<AudioDelegate>& source : sources) {
        if (source)
            source->mixInto(outputCount, output, frameCount);
    }
    m_sources.release();

    const bool noInput = !input || inputCount == 0;
    // Stages work on stereo pairs: a chain fed three or more input channels, or with fewer than
    // two output channels, runs none.
    if ((!noInput && inputCount > 2) || outputCount < 2)
        return 0;

    float* monoPair[2] = {nullptr, nullptr};
    if (!noInput && inputCount == 1) {
        monoPair[0] = input[0];
        monoPair[1] = input[0];
    }
    float* scratch[2] = {m_scratch->channel(0), m_scratch->channel(1)};

    const StageList& stages = m_publishedStages.acquire();
    bool first = true;
    const size_t count = std::min<size_t>(stages.size(), MaxStages);
    for (size_t i = 0; i < count; ++i) {
        Dsp* raw = stages[i].get();
        if (!raw)
            continue;
        const refptr<Dsp> stage(raw);
        Slot& slot = m_slots[i];
        prepareIfNeeded(raw, slot);
        if (!slot.seenEnabled)
            continue;

        slot.seenBypassRequest = raw->isBypassRequested() ? 1 : 0;
        float** destination = (slot.seenBypassRequest || slot.appliedBypass) ? scratch : output;
        float** source = output;
        if (first && !noInput)
            source = inputCount == 1 ? monoPair : input;
        // A bypassed first stage renders aside: the chain's input still has to reach the output.
        if (destination == scratch && source != output)
            passThrough(source, output, frameCount, startFrame);
        raw->process(2, source, 2, destination, frameCount, &context, startFrame);
        first = false;

        if (slot.seenBypassRequest == slot.appliedBypass)
            continue;
        const bool entering = slot.seenBypassRequest != 0;
        if (m_crossfadeBypass.load())
            crossfade(output, destination, frameCount, entering);
        raw->setBypassed(entering);
        slot.appliedBypass = slot.seenBypassRequest;
    }
    m_publishedStages.release();
    // Without a stage that ran, the chain's input passes to its output unchanged.
    if (first && !noInput)
        passThrough(inputCount == 1 ? monoPair : input, output, frameCount, startFrame);
    return 0;
}

bool DspChain::prepareIfNeeded(Dsp* stage, Slot& slot)
{
    yqStreamInfo* info = streamInfo();
    bool prepare = false;
    const bool enabled = stage->isEnabled();
    if (!stage->streamInfo()) {
        slot.needsStreamInfo = 1;
    } else if (enabled && !slot.seenEnabled && info) {
        prepare = stage->sampleRate() != info->getSampleRate() ||
                  info->getBlockSize() < stage->preparedBlockSize();
    }
    slot.seenEnabled = enabled ? 1 : 0;
    if ((prepare || slot.needsStreamInfo) && info) {
        slot.needsStreamInfo = 0;
        stage->setStreamInfo(info);
        return true;
    }
    return false;
}

void DspChain::crossfade(float** output, float** processed, int frameCount, bool enteringBypass)
{
    // Entering bypass fades from the processed signal (in processed) to the unprocessed one (in
    // output); leaving it fades the other way.
    const float scale = 1.0f / float(frameCount + 1);
    for (int c = 0; c < 2; ++c) {
        float* out = output[c];
        const float* dst = processed[c];
        if (out == dst)
            continue;
        for (int j = 0; j < frameCount; ++j) {
            const float w = enteringBypass ? 1.0f - float(j) * scale : float(j) * scale;
            out[j] += (dst[j] - out[j]) * w;
        }
    }
}

void DspChain::idle()
{
    for (const refptr<Dsp>& stage : m_stages) {
        if (stage)
            stage->idle();
    }
}

void DspChain::syncChanged(int flags, double beatDistance)
{
    yqStreamInfo* info = streamInfo();
    const StageList& stages = m_publishedStages.acquire();
    const size_t count = std::min<size_t>(stages.size(), MaxStages);
    for (size_t i = 0; i < count; ++i) {
        Dsp* stage = stages[i].get();
        if (!stage)
            continue;
        Slot& slot = m_slots[i];
        if (slot.needsStreamInfo && info) {
            slot.needsStreamInfo = 0;
            stage->setStreamInfo(info);
        }
        stage->syncChanged(flags, beatDistance);
    }
    m_publishedStages.release();
}

void DspChain::setStreamInfo(yqStreamInfo* info)
{
    if (!info) {
        Dsp::setStreamInfo(info);
        return;
    }
    const int block = info->getBlockSize();
    // Buffers grow only through reserve (off the audio thread); a larger block is processed in
    // slices of the capacity.
    if (block > 0 && block <= m_scratch->frames())
        m_scratch->resize(block);
    else
        m_scratch->clear();

    Dsp::setStreamInfo(info);
    const float ramp = rampStep();
    if (m_delegate) {
        m_delegate->setRampStep(ramp);
        if (AudioBuffer* own = m_delegate->buffer()) {
            if (block > 0 && block <= own->frames())
                own->resize(block);
            else
                own->clear();
        }
    }

    const SourceList& sources = m_sources.acquire();
    for (const refptr<AudioDelegate>& source : sources) {
        if (source)
            source->setRampStep(ramp);
    }
    m_sources.release();

    const StageList& stages = m_publishedStages.acquire();
    const size_t count = std::min<size_t>(stages.size(), MaxStages);
    for (size_t i = 0; i < count; ++i) {
        if (Dsp* stage = stages[i].get()) {
            stage->setStreamInfo(info);
            m_slots[i].needsStreamInfo = 0;
        }
    }
    m_publishedStages.release();
}

void DspChain::reserve(int maxFrames)
{
    m_scratch->reserve(maxFrames);
    if (AudioBuffer* own = outputBuffer())
        own->reserve(maxFrames);
    for (const refptr<Dsp>& stage : m_stages) {
        if (stage)
            stage->reserve(maxFrames);
    }
}

} // namespace zul
