// zul::AudioDelegate: a gain-controlled view of one zul::AudioBuffer. A chain's own output is
// one, and the same delegate is a source of another chain (every mixer channel's delegate feeds
// the main chain). The gains are set on the idle thread; mixInto runs on the audio thread of the
// chain that takes the delegate as a source and ramps each channel's gain toward its target.
#pragma once

#include "didiro/Relaxed.h"
#include "statemap/base/refptr.h"

#include <memory>

namespace zul {

class AudioBuffer;

class AudioDelegate : public refcounted
{
public:
    explicit AudioDelegate(const refptr<AudioBuffer>& buffer);
    ~AudioDelegate() override;

    AudioBuffer* buffer() const { return m_buffer.get(); }

    int channelCount() const { return m_channelCount; }
    float targetGain(int channel) const;
    // The gain the channel ramps to from the next block on. Idle thread.
    void setTargetGain(int channel, float gain);
    float currentGain(int channel) const;
    float rampStep() const { return m_rampStep.load(); }
    // Set by the owning chain's setStreamInfo.
    void setRampStep(float step) { m_rampStep.store(step); }

    // Adds the buffer into outputCount output channels over frames samples: channel i is added
    // times its gain; a gain that differs from its target moves linearly toward it by
    // (target - current) x rampStep per sample (never past the target) and snaps to the target
    // once it is within 1e-4 at the end of the block; a steady gain not above 0 adds nothing.
    void mixInto(int outputCount, float* const* output, int frames);

private:
    refptr<AudioBuffer> m_buffer;
    int m_channelCount = 0;
    std::unique_ptr<Relaxed<float>[]> m_targetGains;
    std::unique_ptr<Relaxed<float>[]> m_currentGains;
    Relaxed<float> m_rampStep{0.0f};
};

} // namespace zul
