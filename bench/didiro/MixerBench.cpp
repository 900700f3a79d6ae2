// The whole mixer per block (128 and 256 frames at 48 kHz): four channels with every stage on
// (the deck's signal, trim, isolator equalizer, cue send, meter, volume, sweep dual filter,
// side-chain return, crossfader) summed by the main chain, rendered by the audio thread with 1,
// 2 or 3 mixer workers. The baseline runs the same arithmetic for the four channels and the sum
// as plain loops on one thread. Each reports the p50 and p99 block times and the block period.
#include "didiro/mixer/AudioBuffer.h"
#include "didiro/mixer/BiquadSection.h"
#include "didiro/mixer/ChannelCrossfader.h"
#include "didiro/mixer/ChannelDualFilter.h"
#include "didiro/mixer/ChannelEqualizer.h"
#include "didiro/mixer/ChannelEqualizerISO.h"
#include "didiro/mixer/ChannelMeter.h"
#include "didiro/mixer/ChannelSweepFx.h"
#include "didiro/mixer/CueMix.h"
#include "didiro/mixer/EqualizerCrossoverTables.h"
#include "didiro/mixer/Fader.h"
#include "didiro/mixer/Mixer.h"
#include "didiro/mixer/MixerChannel.h"
#include "didiro/mixer/SideChainDsp.h"
#include "didiro/mixer/SideChainSenderDsp.h"

#include "PlainChannel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace benchdidiro;
constexpr int kChannels = 4;

// Block times in microseconds, kept without allocation inside the timed loop.
class BlockTimes
{
public:
    BlockTimes() { m_times.reserve(1 << 20); }
    void add(std::chrono::steady_clock::duration d)
    {
        if (m_times.size() < m_times.capacity())
            m_times.push_back(std::chrono::duration<double, std::micro>(d).count());
    }
    void report(benchmark::State& state, int frames)
    {
        if (!m_times.empty()) {
            std::sort(m_times.begin(), m_times.end());
            auto at = [this](double q) { return m_times[size_t(q * double(m_times.size() - 1))]; };
            state.counters["p50_us"] = at(0.50);
            state.counters["p99_us"] = at(0.99);
        }
        const double period = 1e6 * double(frames) / double(kRate);
        state.counters["block_period_us"] = period;
        if (!m_times.empty())
            state.counters["p99_of_period"] = state.counters["p99_us"] / period;
        state.SetItemsProcessed(int64_t(state.iterations()) * frames);
    }

private:
    std::vector<double> m_times;
};

struct ChannelStages
{
    zul::refptr<SignalSource> source;
    zul::refptr<TrimFader> trim;
    zul::refptr<ChannelEqualizer> equalizer;
    zul::refptr<zul::SideChainSenderDsp> cueSend;
    zul::refptr<ChannelMeter> meter;
    zul::refptr<ChannelFader> volume;
    zul::refptr<ChannelSweepFx> sweep;
    zul::refptr<ChannelDualFilter> filter;
    zul::refptr<zul::SideChainDsp> sideReturn;
    zul::refptr<ChannelCrossfader> crossfader;
};

ChannelStages fillChannel(MixerChannel* chain, CueMix* cueMix, int frames, int index)
{
    ChannelStages s;
    s.source = zul::refptr<SignalSource>(new SignalSource(frames, 1.0f + 0.1f * float(index)));
    s.trim = zul::refptr<TrimFader>(new TrimFader());
    s.equalizer = zul::refptr<ChannelEqualizer>(new ChannelEqualizer());
    s.cueSend = zul::refptr<zul::SideChainSenderDsp>(new zul::SideChainSenderDsp());
    s.meter = zul::refptr<ChannelMeter>(new ChannelMeter());
    s.volume = zul::refptr<ChannelFader>(new ChannelFader());
    s.sweep = zul::refptr<ChannelSweepFx>(new ChannelSweepFx());
    s.filter = zul::refptr<ChannelDualFilter>(new ChannelDualFilter());
    s.sideReturn = zul::refptr<zul::SideChainDsp>(new zul::SideChainDsp());
    s.crossfader = zul::refptr<ChannelCrossfader>(new ChannelCrossfader());
    s.sweep->addEffect(s.filter.get());
    zul::Dsp* stages[] = {s.source.get(),  s.trim.get(),       s.equalizer.get(),
                          s.cueSend.get(), s.meter.get(),      s.volume.get(),
                          s.sweep.get(),   s.sideReturn.get(), s.crossfader.get()};
    for (unsigned i = 0; i < std::size(stages); ++i)
        chain->setDsp(stages[i], i);
    s.trim->setPosition(100);
    s.equalizer->isolator()->setGain(ChannelEqualizerISO::Low, 0.5f);
    // Each channel sends into its own receive buffer of the cue mix: the workers never share one.
    s.cueSend->setReceiver(cueMix, index);
    s.cueSend->setTargetSendGain(0.8f);
    s.volume->setPosition(110);
    s.filter->setLowpass(4000.0f);
    s.crossfader->setProcessing(ChannelCrossfader::Processing::ApplyGain);
    s.crossfader->setPosition(50);
    return s;
}

void BM_Mixer(benchmark::State& state)
{
    const int frames = int(state.range(0));
    const unsigned workers = unsigned(state.range(1));
    zul::refptr<Mixer> mixer(new Mixer(kChannels, workers));
    zul::refptr<CueMix> cueMix(new CueMix(kChannels));
    std::vector<ChannelStages> channels;
    for (int i = 0; i < kChannels; ++i)
        channels.push_back(fillChannel(mixer->channel(unsigned(i)), cueMix.get(), frames, i));
    mixer->forceStreamUpdate();
    mixer->setSampleRate(kRate);
    mixer->startThreads();
    mixer->setRoutine(Mixer::Routine::InternalMix);
    zul::AudioBuffer main(2, frames);
    zul::AudioBuffer silent(2, frames);
    float** out = main.channels();
    float* none[2] = {nullptr, nullptr};
    auto clearSends = [&] {
        for (int i = 0; i < kChannels; ++i)
            cueMix->receiveBuffer(i)->clear();
    };
    // Let the ramps settle before timing.
    for (int b = 0; b < 2000; ++b) {
        mixer->process(out, nullptr, silent.channels(), none, none, none, none, frames);
        clearSends();
    }
    BlockTimes times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        mixer->process(out, nullptr, silent.channels(), none, none, none, none, frames);
        times.add(std::chrono::steady_clock::now() - start);
        benchmark::DoNotOptimize(out[0][frames - 1]);
        // The cue chain clears what the sends added every cycle.
        clearSends();
    }
    times.report(state, frames);
}

void BM_Mixer_baseline(benchmark::State& state)
{
    const int frames = int(state.range(0));
    std::vector<std::unique_ptr<PlainChannel>> channels;
    for (int i = 0; i < kChannels; ++i)
        channels.push_back(std::make_unique<PlainChannel>(frames, i));
    std::vector<float> mainL(static_cast<size_t>(frames));
    std::vector<float> mainR(static_cast<size_t>(frames));
    BlockTimes times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (auto& channel : channels)
            channel->run(frames);
        std::fill(mainL.begin(), mainL.end(), 0.0f);
        std::fill(mainR.begin(), mainR.end(), 0.0f);
        for (auto& channel : channels) {
            for (int i = 0; i < frames; ++i) {
                mainL[size_t(i)] += channel->outL[size_t(i)];
                mainR[size_t(i)] += channel->outR[size_t(i)];
            }
        }
        times.add(std::chrono::steady_clock::now() - start);
        benchmark::DoNotOptimize(mainL[size_t(frames - 1)]);
        benchmark::DoNotOptimize(channels[0]->peakL + channels[0]->peakR);
    }
    times.report(state, frames);
}

BENCHMARK(BM_Mixer)
    ->ArgNames({"frames", "workers"})
    ->ArgsProduct({{128, 256}, {1, 2, 3}})
    ->UseRealTime();
BENCHMARK(BM_Mixer_baseline)
    ->ArgNames({"frames", "workers"})
    ->ArgsProduct({{128, 256}, {1, 2, 3}})
    ->UseRealTime();

} // namespace
