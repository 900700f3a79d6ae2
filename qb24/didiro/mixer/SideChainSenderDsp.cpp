#include "didiro/mixer/SideChainSenderDsp.h"

#include "didiro/mixer/AudioBuffer.h"
#include "didiro/mixer/SideChainDsp.h"

#include <algorithm>
#include <cmath>

namespace zul {

SideChainSenderDsp::SideChainSenderDsp() : m_sendBuffer(new AudioBuffer(2, 1024)) {}

SideChainSenderDsp::~SideChainSenderDsp()
{
    m_receiver.store(nullptr);
    m_receiverHold.reset();
}

void SideChainSenderDsp::setReceiver(SideChainDsp* receiver, int receiverIndex)
{
    refptr<SideChainDsp> hold(receiver);
    m_receiverIndex.store(receiverIndex);
    m_receiver.store(receiver);
    // The previous receiver goes to the garbage collector with its last reference, so an audio
    // thread still sending to it this cycle never sees it freed.
    m_receiverHold.swap(hold);
}

void SideChainSenderDsp::setTargetSendGain(float gain)
{
    if (!std::isfinite(gain))
        return;
    m_targetSendGain.store(gain);
    m_sendRamping.store(true);
}

int SideChainSenderDsp::process(int inputCount, float** input, int outputCount, float** output,
                                int frameCount, int*, int)
{
    if (!input || inputCount < 2 || frameCount <= 0)
        return 0;
    if (output && outputCount >= 2)
        passThrough(input, output, frameCount);
    SideChainDsp* receiver = m_receiver.load();
    if (!receiver || (isBypassed() && isBypassRequested()))
        return 0;
    const int capacity = m_sendBuffer->frames();
    float* slice[2];
    for (int done = 0; done < frameCount; done += capacity) {
        slice[0] = input[0] + done;
        slice[1] = input[1] + done;
        sendSlice(receiver, slice, std::min(capacity, frameCount - done));
    }
    return 0;
}

void SideChainSenderDsp::sendSlice(SideChainDsp* receiver, float** input, int frameCount)
{
    const int index = m_receiverIndex.load();
    float step = 0.0f;
    bool ramping = false;
    if (m_sendRamping.exchange(false)) {
        const float target = m_targetSendGain.load();
        // The step is recomputed from the remaining distance each block, so the gain approaches
        // a new target block by block.
        step = (target - m_sendGain) * rampStep();
        if (std::fabs(step) < 1e-6f) {
            m_sendGain = target;
        } else {
            ramping = true;
            m_sendRamping.store(true);
        }
    }
    if (!ramping && m_sendGain == 1.0f) {
        receiver->mix(2, input, frameCount, index);
        return;
    }
    if (!ramping && m_sendGain == 0.0f)
        return;
    float* sent[2] = {m_sendBuffer->channel(0), m_sendBuffer->channel(1)};
    float g = m_sendGain;
    for (int i = 0; i < frameCount; ++i) {
        if (ramping)
            g += step;
        sent[0][i] = input[0][i] * g;
        sent[1][i] = input[1][i] * g;
    }
    m_sendGain = g;
    receiver->mix(2, sent, frameCount, index);
}

void SideChainSenderDsp::reserve(int maxFrames)
{
    m_sendBuffer->reserve(maxFrames);
}

} // namespace zul
