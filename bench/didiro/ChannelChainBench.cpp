// One mixer channel chain per block (128 and 256 frames at 48 kHz) with every stage on: the
// deck's signal, trim, isolator equalizer, cue send, meter, volume, sweep dual filter, side-chain
// return and crossfader. The baseline runs the same arithmetic as one plain loop per block.
#include "didiro/AudioBuffer.h"
#include "didiro/BiquadSection.h"
#include "didiro/ChannelCrossfader.h"
#include "didiro/ChannelDualFilter.h"
#include "didiro/ChannelEqualizer.h"
#include "didiro/ChannelEqualizerISO.h"
#include "didiro/ChannelMeter.h"
#include "didiro/ChannelSweepFx.h"
#include "didiro/CueMix.h"
#include "didiro/DspChain.h"
#include "didiro/EqualizerCrossoverTables.h"
#include "didiro/Fader.h"
#include "didiro/MixerChannel.h"
#include "didiro/SideChainDsp.h"
#include "didiro/SideChainSenderDsp.h"
#include "didiro/yqStreamInfo.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr float kRate = 48000.0f;

// The deck's playing stage: copies a prepared stereo signal block by block.
class SignalSource : public zul::Dsp
{
public:
    explicit SignalSource(int frames) : m_left(size_t(frames) * 64), m_right(m_left.size())
    {
        for (size_t i = 0; i < m_left.size(); ++i) {
            m_left[i] = 0.3f * std::sin(float(i) * 0.0654f) + 0.1f * std::sin(float(i) * 0.31f);
            m_right[i] = 0.3f * std::sin(float(i) * 0.0543f);
        }
    }
    int process(int, float**, int, float** output, int frames, int*, int) override
    {
        if (m_offset + size_t(frames) > m_left.size())
            m_offset = 0;
        std::memcpy(output[0], m_left.data() + m_offset, size_t(frames) * sizeof(float));
        std::memcpy(output[1], m_right.data() + m_offset, size_t(frames) * sizeof(float));
        m_offset += size_t(frames);
        return 0;
    }
    const float* left() const { return m_left.data(); }
    const float* right() const { return m_right.data(); }
    size_t length() const { return m_left.size(); }

private:
    std::vector<float> m_left;
    std::vector<float> m_right;
    size_t m_offset = 0;
};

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
    SignalSource source(frames);
    BiquadSection sections[4];
    EqualizerCrossoverTables::lookup(EqualizerCrossoverTables::lowCrossoverLowpass(), 250,
                                     sections[0]);
    EqualizerCrossoverTables::lookup(EqualizerCrossoverTables::lowCrossoverHighpass(), 250,
                                     sections[1]);
    EqualizerCrossoverTables::lookup(EqualizerCrossoverTables::highCrossoverLowpass(), 2500,
                                     sections[2]);
    EqualizerCrossoverTables::lookup(EqualizerCrossoverTables::highCrossoverHighpass(), 2500,
                                     sections[3]);
    BiquadHistory eq[4][2];
    BiquadSection lowpass;
    {
        const float k = std::tan(4000.0f * 3.141592f / kRate);
        const float a = k / 0.7f;
        const float c = 1.0f / (a + 1.0f + k * k);
        lowpass = {k * k * c, 2.0f * k * k * c, k * k * c, -2.0f * (k * k - 1.0f) * c,
                   -(1.0f - a + k * k) * c};
    }
    BiquadHistory filter[2];
    std::vector<float> outL(static_cast<size_t>(frames));
    std::vector<float> outR(static_cast<size_t>(frames));
    std::vector<float> sendL(static_cast<size_t>(frames));
    std::vector<float> sendR(static_cast<size_t>(frames));
    std::vector<float> returnL(static_cast<size_t>(frames));
    std::vector<float> returnR(static_cast<size_t>(frames));
    const float trim = 0.45f;
    const float gains[3] = {0.5f, 1.0f, 1.0f};
    const float send = 0.8f;
    const float release = std::exp(-1000.0f / (kRate * 150.0f));
    float peakL = 0.0f;
    float peakR = 0.0f;
    const float volume = 0.6f;
    const float wet = 1.0f;
    const float level = 1.0f;
    const float crossfade = 0.4f;
    size_t offset = 0;
    for (auto _ : state) {
        if (offset + size_t(frames) > source.length())
            offset = 0;
        const float* inL = source.left() + offset;
        const float* inR = source.right() + offset;
        offset += size_t(frames);
        for (int i = 0; i < frames; ++i) {
            float x[2] = {inL[i] * trim, inR[i] * trim};
            for (int c = 0; c < 2; ++c) {
                const float low = eq[0][c].process(sections[0], x[c]);
                const float mid =
                    eq[2][c].process(sections[2], eq[1][c].process(sections[1], x[c]));
                const float high = eq[3][c].process(sections[3], x[c]);
                x[c] = gains[0] * low - gains[1] * mid + gains[2] * high;
            }
            sendL[size_t(i)] += x[0] * send;
            sendR[size_t(i)] += x[1] * send;
            const float al = std::fabs(x[0]);
            const float ar = std::fabs(x[1]);
            peakL = al >= peakL ? al : peakL * release;
            peakR = ar >= peakR ? ar : peakR * release;
            for (int c = 0; c < 2; ++c) {
                const float v = x[c] * volume;
                const float y = filter[c].process(lowpass, v);
                x[c] = (v + (y - v) * wet) * level;
            }
            outL[size_t(i)] = (x[0] + returnL[size_t(i)]) * crossfade;
            outR[size_t(i)] = (x[1] + returnR[size_t(i)]) * crossfade;
        }
        std::memset(sendL.data(), 0, sendL.size() * sizeof(float));
        std::memset(sendR.data(), 0, sendR.size() * sizeof(float));
        benchmark::DoNotOptimize(outL[size_t(frames - 1)]);
        benchmark::DoNotOptimize(peakL + peakR);
    }
    state.counters["block_period_us"] = 1e6 * double(frames) / double(kRate);
    state.SetItemsProcessed(int64_t(state.iterations()) * frames);
}

BENCHMARK(BM_ChannelChain)->Arg(128)->Arg(256);
BENCHMARK(BM_ChannelChain_baseline)->Arg(128)->Arg(256);

} // namespace
