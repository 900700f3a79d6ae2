#include "didiro/mixer/SideChainDsp.h"

#include "didiro/mixer/AudioBuffer.h"
#include "didiro/yqStreamInfo.h"

#include <algorithm>

namespace zul {

SideChainDsp::SideChainDsp(int receiveBufferCount)
{
    const int count = std::max(receiveBufferCount, 1);
    for (int i = 0; i < count; ++i)
        m_receiveBuffers.emplace_back(new AudioBuffer(2, 1024));
}

SideChainDsp::~SideChainDsp()
{
    m_receiveBuffers.clear();
}

AudioBuffer* SideChainDsp::receiveBuffer(int index) const
{
    return index >= 0 && index < int(m_receiveBuffers.size())
               ? m_receiveBuffers[size_t(index)].get()
               : nullptr;
}

void SideChainDsp::mix(int inputCount, float* const* input, int frameCount, int receiverIndex)
{
    AudioBuffer* buffer = receiveBuffer(receiverIndex);
    if (!buffer || !input || inputCount < 2 || frameCount <= 0)
        return;
    const int n = std::min(frameCount, buffer->frames());
    MixMode mode = m_mixMode.load(std::memory_order_relaxed);
    for (int c = 0; c < 2; ++c) {
        float* dst = buffer->channel(c);
        const float* src = input[c];
        switch (mode) {
        case MixMode::PlainAdd:
            for (int i = 0; i < n; ++i)
                dst[i] += src[i];
            break;
        case MixMode::FadeIn: {
            const float step = 1.0f / float(frameCount + 1);
            for (int i = 0; i < n; ++i)
                dst[i] += src[i] * (float(i) * step);
            break;
        }
        case MixMode::FadeOut: {
            const float step = 1.0f / float(frameCount + 1);
            for (int i = 0; i < n; ++i)
                dst[i] += src[i] * (1.0f - float(i) * step);
            break;
        }
        }
    }
    // A fade lasts one block; a mode the control set meanwhile stays.
    if (mode != MixMode::PlainAdd)
        m_mixMode.compare_exchange_strong(mode, MixMode::PlainAdd);
}

void SideChainDsp::gatherReceived(int frameCount)
{
    AudioBuffer* first = m_receiveBuffers.front().get();
    const int n = std::min(frameCount, first->frames());
    for (size_t b = 1; b < m_receiveBuffers.size(); ++b) {
        AudioBuffer* other = m_receiveBuffers[b].get();
        const int m = std::min(n, other->frames());
        for (int c = 0; c < 2; ++c) {
            float* dst = first->channel(c);
            const float* src = other->channel(c);
            for (int i = 0; i < m; ++i)
                dst[i] += src[i];
        }
    }
}

void SideChainDsp::clearReceived()
{
    for (const refptr<AudioBuffer>& buffer : m_receiveBuffers)
        buffer->clear();
}

int SideChainDsp::process(int inputCount, float** input, int outputCount, float** output,
                          int frameCount, int*, int)
{
    if (inputCount == 2 && outputCount == 2 && input && output && frameCount > 0) {
        gatherReceived(frameCount);
        AudioBuffer* received = m_receiveBuffers.front().get();
        const int n = std::min(frameCount, received->frames());
        for (int c = 0; c < 2; ++c) {
            const float* in = input[c];
            const float* r = received->channel(c);
            float* out = output[c];
            for (int i = 0; i < n; ++i)
                out[i] = in[i] + r[i];
            for (int i = n; i < frameCount; ++i)
                out[i] = in[i];
        }
    }
    clearReceived();
    return 0;
}

void SideChainDsp::setStreamInfo(yqStreamInfo* info)
{
    if (info) {
        const int block = info->getBlockSize();
        for (const refptr<AudioBuffer>& buffer : m_receiveBuffers) {
            if (block > 0 && block <= buffer->frames())
                buffer->resize(block);
            else
                buffer->clear();
        }
    }
    Dsp::setStreamInfo(info);
}

void SideChainDsp::reserve(int maxFrames)
{
    for (const refptr<AudioBuffer>& buffer : m_receiveBuffers)
        buffer->reserve(maxFrames);
}

} // namespace zul
