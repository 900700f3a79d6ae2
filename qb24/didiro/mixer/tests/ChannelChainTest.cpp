// A whole mixer cycle on buffers: two deck channels with every stage, the main chain summing
// them, and the cue chain mixing the cue send of one channel, run the way the mixer runs them.
#include "didiro/mixer/AudioBuffer.h"
#include "didiro/mixer/AudioDelegate.h"
#include "didiro/mixer/ChannelCrossfader.h"
#include "didiro/mixer/ChannelDualFilter.h"
#include "didiro/mixer/ChannelEqualizer.h"
#include "didiro/mixer/ChannelLimiter.h"
#include "didiro/mixer/ChannelMeter.h"
#include "didiro/mixer/ChannelMetronome.h"
#include "didiro/mixer/ChannelSweepFx.h"
#include "didiro/mixer/CueChannel.h"
#include "didiro/mixer/CueMix.h"
#include "didiro/mixer/DspChain.h"
#include "didiro/mixer/Fader.h"
#include "didiro/mixer/MainChannel.h"
#include "didiro/mixer/MixerChannel.h"
#include "didiro/mixer/SideChainDsp.h"
#include "didiro/mixer/SideChainSenderDsp.h"
#include "didiro/mixer/tests/DspTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using zul::refptr;

namespace {

constexpr double kChainRate = 48000.0;
constexpr int kChainBlock = 256;

// The deck's playing stage of a test channel: a continuous sine.
class SineSource : public zul::Dsp
{
public:
    SineSource(double amplitude, double frequency) : m_amplitude(amplitude), m_frequency(frequency)
    {}
    int process(int, float**, int, float** output, int frames, int*, int) override
    {
        didirotest::fillSine(output[0], frames, m_amplitude, m_frequency, kChainRate, m_position);
        didirotest::fillSine(output[1], frames, m_amplitude, m_frequency, kChainRate, m_position);
        m_position += frames;
        return 0;
    }

private:
    double m_amplitude;
    double m_frequency;
    long long m_position = 0;
};

struct DeckChannel
{
    refptr<MixerChannel> chain{new MixerChannel()};
    refptr<SineSource> source;
    refptr<TrimFader> trim{new TrimFader()};
    refptr<ChannelEqualizer> equalizer{new ChannelEqualizer()};
    refptr<zul::SideChainSenderDsp> cueSend{new zul::SideChainSenderDsp()};
    refptr<ChannelMeter> meter{new ChannelMeter()};
    refptr<ChannelFader> volume{new ChannelFader()};
    refptr<ChannelSweepFx> sweep{new ChannelSweepFx()};
    refptr<ChannelDualFilter> filter{new ChannelDualFilter()};
    refptr<zul::SideChainDsp> instrumentReturn{new zul::SideChainDsp()};
    refptr<ChannelCrossfader> crossfader{new ChannelCrossfader()};

    DeckChannel(double amplitude, double frequency, int trimPosition, yqStreamInfo* info)
        : source(new SineSource(amplitude, frequency))
    {
        chain->setStreamInfo(info);
        sweep->addEffect(filter.get());
        zul::Dsp* stages[] = {
            source.get(), trim.get(),  equalizer.get(),        cueSend.get(),   meter.get(),
            volume.get(), sweep.get(), instrumentReturn.get(), crossfader.get()};
        for (unsigned i = 0; i < std::size(stages); ++i)
            chain->setDsp(stages[i], i);
        trim->setPosition(trimPosition);
        volume->setPosition(127);
        crossfader->setPosition(64);
    }
    void run()
    {
        int context = 0;
        chain->process(0, nullptr, 2, chain->outputBuffer()->channels(), kChainBlock, &context, 0);
    }
};

TEST(ChannelChainTest, TwoDecksReachTheMainAndTheCueOutputs)
{
    std::unique_ptr<yqStreamInfo> info = didirotest::makeStream(float(kChainRate), kChainBlock);
    DeckChannel deck1(0.25, 1000.0, 127, info.get());
    DeckChannel deck2(0.1, 3000.0, 64, info.get());

    refptr<MainChannel> main(new MainChannel());
    main->setStreamInfo(info.get());
    main->addSource(deck1.chain->delegate());
    main->addSource(deck2.chain->delegate());
    refptr<ChannelFader> masterVolume(new ChannelFader());
    refptr<ChannelLimiter> masterLimiter(new ChannelLimiter());
    refptr<ChannelMeter> masterMeter(new ChannelMeter());
    main->setDsp(masterVolume.get(), 4);
    main->setDsp(masterLimiter.get(), 5);
    main->setDsp(masterMeter.get(), 7);
    masterVolume->setPosition(127);

    refptr<CueChannel> cue(new CueChannel());
    cue->setStreamInfo(info.get());
    refptr<CueMix> cueMix(new CueMix(2));
    refptr<zul::SideChainDsp> cueReturn(new zul::SideChainDsp());
    refptr<ChannelMetronome> metronome(new ChannelMetronome());
    refptr<ChannelFader> cueVolume(new ChannelFader());
    refptr<ChannelLimiter> cueLimiter(new ChannelLimiter());
    refptr<ChannelMeter> cueMeter(new ChannelMeter());
    zul::Dsp* cueStages[] = {cueMix.get(),    cueReturn.get(),  metronome.get(),
                             cueVolume.get(), cueLimiter.get(), cueMeter.get()};
    for (unsigned i = 0; i < std::size(cueStages); ++i)
        cue->setDsp(cueStages[i], i);
    metronome->setClickEnabled(false);
    cueVolume->setPosition(127);
    cueMix->setMixPosition(0.0f); // cue only
    cueMix->applyMixLaw();
    cueMix->snapGains();
    // Each deck sends into its own receive buffer (they may run on different threads).
    deck1.cueSend->setReceiver(cueMix.get(), 0);
    deck2.cueSend->setReceiver(cueMix.get(), 1);
    deck1.cueSend->setTargetSendGain(1.0f);

    const int measureBlocks = 75; // 19200 samples: whole periods of 1 kHz and 3 kHz
    std::vector<float> master;
    std::vector<float> headphones;
    auto cycle = [&](bool keep) {
        deck1.run();
        deck2.run();
        int context = 0;
        float** mainOut = main->outputBuffer()->channels();
        main->process(0, nullptr, 2, mainOut, kChainBlock, &context, 0);
        context = 0;
        cue->process(2, mainOut, 2, cue->outputBuffer()->channels(), kChainBlock, &context, 0);
        if (keep) {
            master.insert(master.end(), mainOut[0], mainOut[0] + kChainBlock);
            const float* c = cue->outputBuffer()->channel(0);
            headphones.insert(headphones.end(), c, c + kChainBlock);
        }
    };
    for (int b = 0; b < 100; ++b)
        cycle(false);
    for (int b = 0; b < measureBlocks; ++b)
        cycle(true);

    // Deck 1: 0.25 x trim +5.5 dB x the isolator at 1 kHz; deck 2: 0.1 x trim at its centre x the
    // isolator at 3 kHz; faders open, crossfader copying, the limiter below its knee.
    const double deck1Level = 0.25 * 1.8836492 * 0.9759653;
    const double deck2Level = 0.1 * 0.2009671 * 0.9909544;
    const int n = int(master.size());
    EXPECT_NEAR(didirotest::amplitudeAt(master.data(), n, 1000.0, kChainRate), deck1Level, 1e-3);
    EXPECT_NEAR(didirotest::amplitudeAt(master.data(), n, 3000.0, kChainRate), deck2Level, 1e-4);
    EXPECT_NEAR(didirotest::amplitudeAt(headphones.data(), n, 1000.0, kChainRate), deck1Level, 1e-3);
    EXPECT_NEAR(didirotest::amplitudeAt(headphones.data(), n, 3000.0, kChainRate), 0.0, 1e-4);

    EXPECT_NEAR(deck1.meter->leftLevel(), deck1Level, 0.01);
    // The peak of the two sines lies between the difference and the sum of their amplitudes.
    EXPECT_GT(masterMeter->rightLevel(), deck1Level - deck2Level - 0.01);
    EXPECT_LT(masterMeter->rightLevel(), deck1Level + deck2Level);
    EXPECT_NEAR(cueMeter->leftLevel(), deck1Level, 0.01);
    EXPECT_NEAR(masterLimiter->gain(), 1.0f, 1e-5f);

    // Closing deck 1's fader leaves deck 2 alone on the main output; the cue send is pre-fader.
    deck1.volume->setPosition(0);
    for (int b = 0; b < 40; ++b)
        cycle(false);
    master.clear();
    headphones.clear();
    for (int b = 0; b < measureBlocks; ++b)
        cycle(true);
    EXPECT_NEAR(didirotest::amplitudeAt(master.data(), n, 1000.0, kChainRate), 0.0, 1e-4);
    EXPECT_NEAR(didirotest::amplitudeAt(master.data(), n, 3000.0, kChainRate), deck2Level, 1e-4);
    EXPECT_NEAR(didirotest::amplitudeAt(headphones.data(), n, 1000.0, kChainRate), deck1Level, 1e-3);
}

} // namespace
