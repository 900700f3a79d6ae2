// One mixer channel chain per block (128 and 256 frames at 48 kHz) with every stage on: the
// deck's signal, trim, isolator equalizer, cue send, meter, volume, sweep dual filter, side-chain
// return and crossfader. The baseline runs the same arithmetic as one plain loop per block.
#include "didiro/mixer/AudioBuffer.h"
#include "didiro/mixer/BiquadSection.h"
#include "didiro/mixer/ChannelCrossfader.h"
#include "didiro/mixer/ChannelDualFilter.h"
#include "didiro/mixer/ChannelEqualizer.h"
#include "didiro/mixer/ChannelEqualizerISO.h"
#include "didiro/mixer/ChannelMeter.h"
#include "didiro/mixer/ChannelSweepFx.h"
#include "didiro/mixer/CueMix.h"
#include "didiro/mixer/DspChain.h"
#include "didiro/mixer/EqualizerCrossoverTables.h"
#include "didiro/mixer/Fader.h"
#include "didiro/mixer/MixerChannel.h"
#include "didiro/mixer/SideChainDsp.h"
#include "didiro/mixer/SideChainSenderDsp.h"
#include "didiro/yqStreamInfo.h"

#include "PlainChannel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace benchdidiro;

void BM_ChannelChain(benchmark::State& state)
{
    const int frames = int(state.range(0));
    yqStreamInfo info;
    info.setSampleRate(kRate);
    info.setBlockSize(frames);

    zul::refptr<MixerChannel> chain(new MixerChannel());
    chain->setStreamInfo(&info);
    zul::refptr<SignalSource> source(new SignalSource(frames));
    zul::refptr<TrimFader> trim(new TrimFader());
    zul::refptr<ChannelEqualizer> equalizer(new ChannelEqualizer());
    zul::refptr<zul::SideChainSenderDsp> cueSend(new zul::SideChainSenderDsp());
    zul::refptr<ChannelMeter> meter(new ChannelMeter());
    zul::refptr<ChannelFader> volume(new ChannelFader());
    zul::refptr<ChannelSweepFx> sweep(new ChannelSweepFx());
    zul::refptr<ChannelDualFilter> filter(new ChannelDualFilter());
    zul::refptr<zul::SideChainDsp> sideReturn(new zul::SideChainDsp());
    zul::refptr<ChannelCrossfader> crossfader(new ChannelCrossfader());
    zul::refptr<CueMix> cueMix(new CueMix());
    cueMix->setStreamInfo(&info);

    sweep->addEffect(filter.get());
    zul::Dsp* stages[] = {source.get(), trim.get(),  equalizer.get(),  cueSend.get(),   meter.get(),
                          volume.get(), sweep.get(), sideReturn.get(), crossfader.get()};
    for (unsigned i = 0; i < std::size(stages); ++i)
        chain->setDsp(stages[i], i);
    trim->setPosition(100);
    equalizer->isolator()->setGain(ChannelEqualizerISO::Low, 0.5f);
    cueSend->setReceiver(cueMix.get(), 0);
    cueSend->setTargetSendGain(0.8f);
    volume->setPosition(110);
    filter->setLowpass(4000.0f);
    crossfader->setProcessing(ChannelCrossfader::Processing::ApplyGain);
    crossfader->setPosition(50);

    float** out = chain->outputBuffer()->channels();
    zul::AudioBuffer cueOut(2, frames);
    // Let the ramps settle before timing.
    for (int b = 0; b < 2000; ++b) {
        int context = 0;
        chain->process(0, nullptr, 2, out, frames, &context, 0);
        cueMix->process(2, out, 2, cueOut.channels(), frames, &context, 0);
    }
    for (auto _ : state) {
        int context = 0;
        chain->process(0, nullptr, 2, out, frames, &context, 0);
        benchmark::DoNotOptimize(out[0][frames - 1]);
        // The cue chain clears what the send added every cycle.
        cueMix->receiveBuffer(0)->clear();
    }
    state.counters["block_period_us"] = 1e6 * double(frames) / double(kRate);
    state.SetItemsProcessed(int64_t(state.iterations()) * frames);
}

// The same arithmetic in one loop: copy, trim gain, four isolator sections with the band sum,
// the send into a receive buffer, the peak followers, volume, the filter section with its wet
// and level mix, the side-chain add and the crossfader gain.
void BM_ChannelChain_baseline(benchmark::State& state)
{
    const int frames = int(state.range(0));
    PlainChannel channel(frames, 0);
    for (auto _ : state) {
        channel.run(frames);
        benchmark::DoNotOptimize(channel.outL[size_t(frames - 1)]);
        benchmark::DoNotOptimize(channel.peakL + channel.peakR);
    }
    state.counters["block_period_us"] = 1e6 * double(frames) / double(kRate);
    state.SetItemsProcessed(int64_t(state.iterations()) * frames);
}

BENCHMARK(BM_ChannelChain)->Arg(128)->Arg(256);
BENCHMARK(BM_ChannelChain_baseline)->Arg(128)->Arg(256);

} // namespace
