// zul::SideChainSenderDsp: the sending stage of a side chain (a mixer channel's cue send). It
// hands the signal passing through it, times its smoothly ramped send gain, to a receiver
// (zul::SideChainDsp) during the same audio cycle, and leaves the chain's own signal unchanged.
// process runs on the sending chain's audio thread; the control connects the receiver and sets
// the target gain on the idle thread.
#pragma once

#include "didiro/mixer/Dsp.h"
#include "statemap/base/refptr.h"

#include <atomic>
#include <cstdint>

namespace zul {

class AudioBuffer;
class SideChainDsp;

class SideChainSenderDsp : public Dsp
{
public:
    SideChainSenderDsp();
    ~SideChainSenderDsp() override;

    // Connects the sender to a receive buffer of a receiver; null disconnects. Idle thread.
    void setReceiver(SideChainDsp* receiver, int receiverIndex = 0);
    SideChainDsp* receiver() const { return m_receiver.load(); }
    int receiverIndex() const { return m_receiverIndex.load(); }

    // The gain the send ramps to, block by block. Idle thread.
    void setTargetSendGain(float gain);
    float targetSendGain() const { return m_targetSendGain.load(); }
    // The present send gain (audio side).
    float sendGain() const { return m_sendGain; }
    bool isSendRamping() const { return m_sendRamping.load(); }

    // Without a receiver, or while bypassed and still asked to bypass, nothing is sent. Otherwise
    // the receiver gets the input times the send gain; the output carries the input unchanged.
    int process(int inputCount, float** input, int outputCount, float** output, int frameCount,
                int* blockContext, int startFrame) override;
    void reserve(int maxFrames) override;

private:
    void sendSlice(SideChainDsp* receiver, float** input, int frameCount);

    refptr<SideChainDsp> m_receiverHold;
    std::atomic<SideChainDsp*> m_receiver{nullptr};
    Relaxed<int32_t> m_receiverIndex{0};
    Relaxed<float> m_targetSendGain{0.0f};
    float m_sendGain = 0.0f;
    std::atomic<bool> m_sendRamping{false};
    refptr<AudioBuffer> m_sendBuffer;
};

} // namespace zul
