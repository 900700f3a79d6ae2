// ChannelMeter: measures the peak level of the stereo signal passing through a chain for the
// level meters (150 ms decay). The signal passes unchanged. process runs on the chain's audio
// thread and writes the two levels once per block; the meter control reads them on the idle
// thread.
#pragma once

#include "didiro/mixer/Dsp.h"
#include "didiro/mixer/FirstOrderPeak.h"

class ChannelMeter : public zul::Dsp
{
public:
    ChannelMeter();
    ~ChannelMeter() override;

    // Linear peak levels at the end of the last block.
    float leftLevel() const { return m_leftLevel.load(); }
    float rightLevel() const { return m_rightLevel.load(); }

    // Follows |left| and |right| of the input (from startFrame on); an empty block reads as 0.
    int process(int inputCount, float** input, int outputCount, float** output, int frameCount,
                int* blockContext, int startFrame) override;
    // Restarts both followers at 0 with a decay of exp(-1000 / (rate x 150)) per sample.
    void setStreamInfo(yqStreamInfo* info) override;

    static float releaseFor(float sampleRate);

private:
    zul::Relaxed<float> m_leftLevel{0.0f};
    zul::Relaxed<float> m_rightLevel{0.0f};
    zulEnvelopes::FirstOrderPeak m_leftPeak;
    zulEnvelopes::FirstOrderPeak m_rightPeak;
};
