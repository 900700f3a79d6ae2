// zul::SideChainDsp: the receiving stage of a side chain. Senders (zul::SideChainSenderDsp) in
// other chains add their signal into its receive buffers during an audio cycle; when the
// receiving chain runs, the stage adds what it received to the signal passing through it and
// clears the buffers for the next cycle. Senders that run on different threads in the same
// cycle must use different receive buffers (receiver indices); the stage sums all of them.
// Sending and receiving run on audio threads, ordered by the mixer's cycle; the mix mode is set
// by the control on the idle thread.
#pragma once

#include "didiro/mixer/Dsp.h"
#include "statemap/base/refptr.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace zul {

class AudioBuffer;

class SideChainDsp : public Dsp
{
public:
    // How a sender's block is added into a receive buffer.
    enum class MixMode : uint8_t {
        PlainAdd, // buffer += input
        FadeIn,   // buffer += input x 0, 1/(n+1), 2/(n+1), ... for one block, then plain add
        FadeOut,  // buffer += input x 1, 1 - 1/(n+1), ... for one block, then plain add
    };

    // receiveBufferCount receive buffers of 2 x 1024 frames (at least one).
    explicit SideChainDsp(int receiveBufferCount = 1);
    ~SideChainDsp() override;

    MixMode mixMode() const { return m_mixMode.load(std::memory_order_relaxed); }
    void setMixMode(MixMode mode) { m_mixMode.store(mode, std::memory_order_relaxed); }
    // Kept by the controls that connect senders; not read by the stage.
    int32_t activeSenders() const { return m_activeSenders.load(); }
    void setActiveSenders(int32_t count) { m_activeSenders.store(count); }

    int receiveBufferCount() const { return int(m_receiveBuffers.size()); }
    AudioBuffer* receiveBuffer(int index) const;

    // Adds a sender's block into the receive buffer at receiverIndex under the present mix mode.
    // An index without a buffer, or a block without two channels, adds nothing.
    void mix(int inputCount, float* const* input, int frameCount, int receiverIndex);

    // output = input + the received signal (both channel counts 2); then every receive buffer is
    // zeroed for the next cycle.
    int process(int inputCount, float** input, int outputCount, float** output, int frameCount,
                int* blockContext, int startFrame) override;
    // Resizes (and zeroes) the receive buffers to the block size within their capacity.
    void setStreamInfo(yqStreamInfo* info) override;
    void reserve(int maxFrames) override;

protected:
    // Sums the receive buffers beyond the first into the first (frameCount samples).
    void gatherReceived(int frameCount);
    void clearReceived();

private:
    Relaxed<int32_t> m_activeSenders{0};
    std::atomic<MixMode> m_mixMode{MixMode::PlainAdd};
    std::vector<refptr<AudioBuffer>> m_receiveBuffers;
};

} // namespace zul
