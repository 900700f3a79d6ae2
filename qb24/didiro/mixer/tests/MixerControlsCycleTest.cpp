// The mixer's controls on a real state map driving a whole mixer cycle on plain buffers: each
// control's properties reach its stage and the effect is measured on the output (trim, equalizer,
// dual filter, fader and crossfader, cue), meters publish the levels at the idle tick, the cue
// metronome clicks on the beat, the recorder at index 6 of the main chain records the main mix.
#include "didiro/mixer/ChannelCrossfader.h"
#include "didiro/mixer/ChannelEqualizer.h"
#include "didiro/mixer/ChannelEqualizerISO.h"
#include "didiro/mixer/ChannelEqualizerNorm.h"
#include "didiro/mixer/ChannelMetronome.h"
#include "didiro/mixer/ChannelRecorder.h"
#include "didiro/mixer/CueChannel.h"
#include "didiro/mixer/CueChannelControl.h"
#include "didiro/mixer/CueMetronomeControl.h"
#include "didiro/mixer/EqualizerControl.h"
#include "didiro/mixer/MainChannel.h"
#include "didiro/mixer/MainChannelControl.h"
#include "didiro/mixer/MeterControl.h"
#include "didiro/mixer/SideChainDsp.h"
#include "didiro/SyncInfo.h"
#include "didiro/mixer/MixerChannel.h"
#include "didiro/mixer/RecorderControl.h"
#include "didiro/mixer/djfx/FaderCurveMap.h"
#include "didiro/mixer/djfx/FaderCurveTable.h"
#include "didiro/mixer/djfx/TrimTableWM55.h"
#include "didiro/mixer/tests/ControlTestSupport.h"
#include "didiro/yqStreamInfo.h"
#include "statemap/translators/MeterTranslator.h"
#include "testsupport/TempDir.h"
#include "testsupport/WavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace controltest;

namespace {

// Frames over which amplitudes are measured: the last 100 ms of a run (whole periods of 1, 3 and
// 8 kHz and of 40 Hz at 48 kHz).
constexpr size_t kMeasure = 4800;

double lastAmplitude(const std::vector<float>& x, double frequency)
{
    return amplitudeAt(x, x.size() - kMeasure, kMeasure, frequency);
}

class MixerControlsCycle : public MixerFixture
{
};

TEST_F(MixerControlsCycle, TrimKnobGainsFollowTheTrimTable)
{
    enable({"Trim"});
    build(0.5, 1000.0);
    for (int knob : {0, 1, 32, 64, 100, 127}) {
        SCOPED_TRACE(knob);
        setInt(channel(0) + "/Trim/Knob", knob);
        const Outputs out = run(40);
        const double expected = 0.5 * TrimTableWM55::instance()[knob];
        EXPECT_NEAR(lastAmplitude(out.mainLeft, 1000.0), expected, 1e-3 * expected + 1e-7);
        EXPECT_NEAR(lastAmplitude(out.mainRight, 1000.0), expected, 1e-3 * expected + 1e-7);
    }
}

TEST_F(MixerControlsCycle, EqualizerKnobsReachBothCharacters)
{
    enable({"Equalizer"});
    makePreference("EQType", State::makeTwoState(false, true, "Isolate", "Norm", true));
    build(0.5, 40.0, 0.5, 8000.0);
    const std::string eq = channel(0) + "/Equalizer/";

    // Knobs at the centre: transparent.
    Outputs out = run(20);
    EXPECT_NEAR(lastAmplitude(out.mainLeft, 40.0), 0.5, 5e-3);
    EXPECT_NEAR(lastAmplitude(out.mainLeft, 8000.0), 0.5, 5e-3);

    // The isolator removes the low band of channel 1 completely; channel 2 keeps its 8 kHz.
    setNormalized(eq + "EqLow", 0.0f);
    out = run(20);
    EXPECT_LT(lastAmplitude(out.mainLeft, 40.0), 0.02);
    EXPECT_NEAR(lastAmplitude(out.mainLeft, 8000.0), 0.5, 5e-3);

    // Every setting against a stand-alone equalizer given the table values directly.
    struct Case
    {
        bool normal;
        float low, mid, high;
    };
    const Case cases[] = {{false, 0.25f, 0.5f, 1.0f},
                          {false, 0.5f, 0.0f, 0.75f},
                          {true, 0.0f, 0.5f, 1.0f},
                          {true, 0.8f, 0.2f, 0.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.normal << " " << c.low << " " << c.mid << " " << c.high);
        setFlag("/Client/Preferences/EQType", c.normal);
        setNormalized(eq + "EqLow", c.low);
        setNormalized(eq + "EqMid", c.mid);
        setNormalized(eq + "EqHigh", c.high);
        sources[0]->frequency = 3000.0; // inside the mid band
        out = run(40);

        zul::refptr<ChannelEqualizer> reference(new ChannelEqualizer);
        auto info = std::make_unique<yqStreamInfo>();
        info->setSampleRate(kRate);
        info->setBlockSize(kFrames);
        reference->setStreamInfo(info.get());
        reference->selectType(c.normal ? ChannelEqualizer::NormalType
                                       : ChannelEqualizer::IsolatorType);
        const auto& shelf = EqualizerControl::shelvingGainTable();
        const auto& iso = EqualizerControl::isolatorGainTable();
        auto step = [](float v, float n) { return size_t(std::lround(v * n)); };
        reference->normal()->setBandGainDb(0, shelf[step(c.low, 127)]);
        reference->normal()->setBandGainDb(1, shelf[step(c.mid, 127)]);
        reference->normal()->setBandGainDb(2, -shelf[step(c.mid, 127)]);
        reference->normal()->setBandGainDb(3, shelf[step(c.high, 127)]);
        reference->isolator()->setGain(ChannelEqualizerISO::Low, iso[step(c.low, 255)]);
        reference->isolator()->setGain(ChannelEqualizerISO::Unused, iso[step(c.mid, 255)]);
        reference->isolator()->setGain(ChannelEqualizerISO::Mid, iso[step(c.mid, 255)]);
        reference->isolator()->setGain(ChannelEqualizerISO::High, iso[step(c.high, 255)]);
        std::vector<float> refOut;
        SignalSource signal(0.5, 3000.0);
        std::vector<float> l(kFrames), r(kFrames);
        for (int b = 0; b < 40; ++b) {
            float* pair[2] = {l.data(), r.data()};
            signal.process(0, nullptr, 2, pair, kFrames, nullptr, 0);
            reference->process(2, pair, 2, pair, kFrames, nullptr, 0);
            refOut.insert(refOut.end(), l.begin(), l.end());
        }
        const double expected = lastAmplitude(refOut, 3000.0);
        EXPECT_NEAR(lastAmplitude(out.mainLeft, 3000.0), expected, 2e-3 * expected + 1e-5);
        EXPECT_EQ(control->channelControl(0)->equalizerControl()->character(), c.normal ? 1 : 0);
    }
}

// Impulse responses of the dual filter once wet amount, blend and level have settled: the
// channel's output is the impulse through the knob's filter. Golden values computed once in
// double precision from the section design (K = tan(pi' f / fs), w = K / Q, c = 1 / (1 + w + K^2)).
TEST_F(MixerControlsCycle, DualFilterImpulseResponsesMatchTheirGoldenVectors)
{
    static const float lowpass1094q07[24] = {
        0.00232231794f, 0.00881645516f, 0.0162675792f,  0.022037881f,  0.0263311397f,
        0.0293408727f,  0.0312486394f,  0.0322228801f,  0.0324182143f, 0.0319751249f,
        0.0310199638f,  0.0296652193f,  0.0280099908f,  0.026140625f,  0.0241314713f,
        0.0220457202f,  0.0199362939f,  0.0178467627f,  0.0158122662f, 0.0138604199f,
        0.0120121945f,  0.0102827555f,  0.00868225573f, 0.00721657406f};
    static const float highpass1094q3[24] = {
        0.485883773f,    -0.0322934399f, -0.0398632268f, -0.0462841355f, -0.0514811528f,
        -0.0554072252f,  -0.0580429f,    -0.0593954325f, -0.0594973996f, -0.0584048717f,
        -0.0561951999f,  -0.0529644802f, -0.0488247612f, -0.043901062f,  -0.0383282697f,
        -0.0322479833f,  -0.0258053705f, -0.0191460988f, -0.0124133997f, -0.00574531761f,
        0.000727809912f, 0.00688559991f, 0.012619569f,   0.0178347497f};
    struct Case
    {
        float knob;
        float resolution; // "DualFilterRes", normalised
        const float* golden;
    };
    for (const Case& c : {Case{0.25f, 0.0f, lowpass1094q07}, Case{0.75f, 1.0f, highpass1094q3}}) {
        SCOPED_TRACE(c.knob);
        makePreference("DualFilterRes", State::makeNormalizedFloat("%.0f", 0, nullptr, c.resolution,
                                                                   0.6f, 0.0f, 15.0f, 1.0f));
        enable({"SweepFx", "SweepFx/DualFilter"});
        build(0.5, 0.0);
        const long long at = 20 * kFrames + 10;
        sources[0]->impulseAt = at;
        setInt(channel(0) + "/SweepFx/Type", 1);
        setNormalized(channel(0) + "/SweepFx/Value", c.knob);
        const Outputs out = run(24);
        for (size_t i = 0; i < size_t(at); ++i)
            ASSERT_EQ(out.mainLeft[i], 0.0f) << i;
        for (int i = 0; i < 24; ++i) {
            EXPECT_NEAR(out.mainLeft[size_t(at + i)], c.golden[i], 2e-6f) << i;
            EXPECT_EQ(out.mainRight[size_t(at + i)], out.mainLeft[size_t(at + i)]) << i;
        }
        TearDown();
    }
}

TEST_F(MixerControlsCycle, FaderAndCrossfaderGainsFollowTheirCurves)
{
    enable({"ChannelVolumeControl", "CrossFader"});
    build(0.5, 1000.0, 0.5, 3000.0);
    const float fader = djfx::FaderCurveMap::channelFader().gainForCurve(64, 102);
    const auto& table = djfx::FaderCurveTable::crossfader();
    struct Case
    {
        int curve;
        int position;
    };
    for (const Case& c : {Case{0, 64}, Case{0, 20}, Case{64, 100}, Case{127, 2}}) {
        SCOPED_TRACE(testing::Message() << c.curve << " " << c.position);
        setInt("/Didiro/Mixer/CrossfaderCurve", c.curve);
        setInt("/Didiro/Mixer/CrossfaderPosition", c.position);
        const Outputs out = run(40);
        // Channel 1 sits on the left side (positions count from the other end), channel 2 right.
        const double left = 0.5 * fader * table.gainForCurve(c.curve, 127 - c.position);
        const double right = 0.5 * fader * table.gainForCurve(c.curve, c.position);
        EXPECT_NEAR(lastAmplitude(out.mainLeft, 1000.0), left, 1e-3 * left + 1e-6);
        EXPECT_NEAR(lastAmplitude(out.mainLeft, 3000.0), right, 1e-3 * right + 1e-6);
        const double product = fader * table.gainForCurve(c.curve, c.position);
        const double db = product > 0.001 ? std::max(20.0 * std::log10(product), -60.0) : -60.0;
        EXPECT_NEAR(normalized(channel(1) + "/Crossfader/PostCrossfadeLevel"), (db + 60.0) / 60.0,
                    1e-4);
    }

    // A channel on neither side passes the crossfader unchanged; the volume still applies.
    setFlag(channel(1) + "/Crossfader/SendRight", false);
    setInt(channel(1) + "/Volume/Level", 1); // the bottom of the travel closes the fader
    setInt(channel(0) + "/Volume/Level", 127);
    const Outputs out = run(40);
    EXPECT_LT(lastAmplitude(out.mainLeft, 3000.0), 1e-6);
    EXPECT_NEAR(lastAmplitude(out.mainLeft, 1000.0), 0.5 * table.gainForCurve(127, 125), 1e-3);
    EXPECT_EQ(normalized(channel(1) + "/Crossfader/PostCrossfadeLevel"), 0.0f);
}

TEST_F(MixerControlsCycle, CueFollowsPflBlendAndSplit)
{
    enable({"CueChannel"});
    build(0.5, 1000.0, 0.25, 3000.0);
    const std::string cueMix = "/Didiro/Mixer/Cue/CueMix/";
    struct Expect
    {
        double leftCue, leftMain, rightCue, rightMain; // amplitudes of channel 1 and 2 per side
    };
    auto check = [&](const Outputs& out, Expect e) {
        EXPECT_NEAR(lastAmplitude(out.cueLeft, 1000.0), e.leftCue, 2e-3);
        EXPECT_NEAR(lastAmplitude(out.cueLeft, 3000.0), e.leftMain, 2e-3);
        EXPECT_NEAR(lastAmplitude(out.cueRight, 1000.0), e.rightCue, 2e-3);
        EXPECT_NEAR(lastAmplitude(out.cueRight, 3000.0), e.rightMain, 2e-3);
        // The main output is the sum whatever the cue does.
        EXPECT_NEAR(lastAmplitude(out.mainLeft, 1000.0), 0.5, 1e-4);
        EXPECT_NEAR(lastAmplitude(out.mainLeft, 3000.0), 0.25, 1e-4);
    };
    {
        SCOPED_TRACE("blend 0, no cue: silence");
        check(run(80), {0.0, 0.0, 0.0, 0.0});
    }
    {
        SCOPED_TRACE("channel 1 cued, blend 0: the cue alone");
        setFlag(channel(0) + "/PFL", true);
        check(run(80), {0.5, 0.0, 0.5, 0.0});
    }
    {
        SCOPED_TRACE("blend 1: the main mix alone");
        setNormalized(cueMix + "Blend", 1.0f);
        check(run(80), {0.5, 0.25, 0.5, 0.25});
    }
    {
        SCOPED_TRACE("split at 0.5: cue left, main right");
        setFlag(cueMix + "Split", true);
        setNormalized(cueMix + "Blend", 0.5f);
        check(run(80), {0.5, 0.0, 0.5, 0.25});
    }
    {
        SCOPED_TRACE("second channel cued too, split: both on the left");
        setFlag(channel(1) + "/PFL", true);
        auto* cue = control->cueControl()->chain();
        auto* receiver = dynamic_cast<zul::SideChainDsp*>(cue->dsp(0));
        ASSERT_TRUE(receiver);
        EXPECT_EQ(receiver->activeSenders(), 2);
        check(run(80), {0.5, 0.25, 0.5, 0.25});
        setFlag(channel(1) + "/PFL", false);
        EXPECT_FALSE(receiver->isBypassRequested());
        setFlag(channel(0) + "/PFL", false);
        EXPECT_TRUE(receiver->isBypassRequested());
    }
    {
        SCOPED_TRACE("nothing cued: the headphones carry the main mix");
        check(run(80), {0.5, 0.25, 0.5, 0.25});
    }
}

TEST_F(MixerControlsCycle, MetersShowTheLevelsAfterABlockAndAnIdleTick)
{
    enable({"Meter"});
    build(0.5, 1000.0, 0.0, 3000.0);
    auto meter = [this](const std::string& node) {
        return property(node + "/Meter/VolumeMeter")->translatorAs<MeterTranslator>();
    };
    ASSERT_TRUE(meter(channel(0)));
    ASSERT_TRUE(meter("/Didiro/Mixer/Main"));
    run(4);
    EXPECT_EQ(meter(channel(0))->value(), 0.0f); // nothing before the idle tick
    control->refreshMeters();
    const float shown = MeterTranslator::quantize(MeterControl::normalise(0.5f)) / 255.0f;
    EXPECT_NEAR(meter(channel(0))->value(), shown, 1.5f / 255.0f);
    EXPECT_NEAR(meter(channel(0))->leftValue(), shown, 1.5f / 255.0f);
    EXPECT_NEAR(property(channel(0) + "/Meter/VolumeMeterCombined")
                    ->translatorAs<MeterTranslator>()
                    ->value(),
                shown, 1.5f / 255.0f);
    EXPECT_EQ(meter(channel(1))->value(), 0.0f);
    EXPECT_NEAR(meter("/Didiro/Mixer/Main")->value(), shown, 1.5f / 255.0f);
    EXPECT_FALSE(flag(channel(0) + "/Meter/VolumeClipped"));

    // Full scale clips; the master's meter mode freezes every meter.
    sources[0]->amplitude = 1.0;
    run(2);
    control->refreshMeters();
    EXPECT_EQ(meter(channel(0))->value(), 1.0f);
    EXPECT_TRUE(flag(channel(0) + "/Meter/VolumeClipped"));
    property("/Didiro/Master/MeterMode")
        ->setState(State::makeTwoState(true, false, "Deck Volume", "Master Volume", true));
    sources[0]->amplitude = 0.0;
    run(140); // the peak falls below -40 dB after about 0.7 s
    control->refreshMeters();
    EXPECT_EQ(meter(channel(0))->value(), 1.0f);
    setFlag("/Didiro/Master/MeterMode", false);
    control->refreshMeters();
    EXPECT_EQ(meter(channel(0))->value(), 0.0f);
    EXPECT_FALSE(flag(channel(0) + "/Meter/VolumeClipped"));
}

class MetronomeCycle : public MixerFixture
{
protected:
    // The didiro's sync step after each block: the metronome's clock advances by the block.
    void afterBlock(int frames) override
    {
        if (metronome)
            metronome->postSync(nullptr, false, uint32_t(frames));
    }
    ChannelMetronome* metronome = nullptr;
};

TEST_F(MetronomeCycle, CueMetronomeTicksOnTheBeat)
{
    enable({"CueChannel", "Metronome"});
    build(0.0, 1000.0);
    CueMetronomeControl* metronomeControl = control->cueControl()->metronomeControl();
    ASSERT_TRUE(metronomeControl);
    metronome = metronomeControl->metronome();
    EXPECT_EQ(control->cueControl()->chain()->dsp(CueChannelControl::MetronomeIndex), metronome);

    // Off at the start.
    Outputs out = run(100);
    for (float v : out.cueLeft)
        ASSERT_EQ(v, 0.0f);

    // 120 BPM at 48 kHz: a beat every 24000 frames, the bar (accented) every fourth. The clock
    // has run 100 blocks; the next beats follow it.
    setFlag("/Didiro/Mixer/Cue/Metronome/On", true);
    out = run(400);
    const long long start = 100LL * kFrames;
    const float decay = metronome->decay();
    // "Level" 0.5 squared, "Accent" 0.2 x 0.7.
    const float bar = (1.0f + 0.14f) * 0.25f * decay;
    const float beat = (1.0f - 0.14f) * 0.25f * decay;
    int clicks = 0;
    for (long long b = 2; b * 24000 < start + 400LL * kFrames; ++b) {
        const long long frame = b * 24000 - start;
        // The beat falls on the frame or, by rounding of the clock, the next one.
        size_t at = size_t(frame);
        if (out.cueLeft[at] == 0.0f)
            ++at;
        SCOPED_TRACE(b);
        EXPECT_NEAR(out.cueLeft[at], b % 4 == 0 ? bar : beat, 1e-6f);
        EXPECT_EQ(out.cueLeft[at - 1], 0.0f);
        EXPECT_EQ(out.cueRight[at], out.cueLeft[at]);
        ++clicks;
    }
    EXPECT_GE(clicks, 4);
    // The metronome reaches only the cue.
    for (float v : out.mainLeft)
        ASSERT_EQ(v, 0.0f);
}

TEST_F(MixerControlsCycle, RecorderAtIndexSixRecordsTheMainMix)
{
    qbtest::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    enable({"Recorder", "ChannelVolumeControl"});
    build(0.5, 1000.0, 0.3, 3000.0);
    RecorderControl* recorderControl = control->mainControl()->recorderControl();
    ASSERT_TRUE(recorderControl);
    ChannelRecorder* recorder = recorderControl->recorder();
    EXPECT_EQ(mixer->mainChannel()->dsp(MainChannelControl::RecorderIndex), recorder);
    // The master volume (index 4) comes before the recorder: a lower master level is recorded.
    setInt("/Didiro/Mixer/Main/Volume/Level", 110);

    const QString path = dir.filePath(QStringLiteral("mix.wav"));
    ASSERT_TRUE(recorder->startRecording(path));
    const Outputs out = run(60);
    recorder->stop();
    EXPECT_EQ(recorder->recordedFrames(), uint64_t(60 * kFrames));

    qbtest::WavData data;
    QString error;
    ASSERT_TRUE(qbtest::WavFile::read(path, data, &error)) << error.toStdString();
    EXPECT_EQ(data.sampleRate, int(kRate));
    EXPECT_EQ(data.channels, 2);
    EXPECT_EQ(data.bitsPerSample, 24);
    ASSERT_EQ(data.frames(), int64_t(out.mainLeft.size()));
    constexpr double lsb = 1.0 / 8388608.0;
    for (int64_t f = 0; f < data.frames(); ++f) {
        ASSERT_NEAR(data.samples[size_t(2 * f)], out.mainLeft[size_t(f)], 2.5 * lsb) << f;
        ASSERT_NEAR(data.samples[size_t(2 * f + 1)], out.mainRight[size_t(f)], 2.5 * lsb) << f;
    }
    EXPECT_GT(lastAmplitude(out.mainLeft, 1000.0), 0.05);
}

TEST_F(MixerControlsCycle, SettingsThatAreNotNumbersNeverReachTheAudio)
{
    enable({"Equalizer", "SweepFx", "SweepFx/DualFilter", "CueChannel", "Metronome", "Limiter",
            "CrossFader"});
    makePreference("DualFilterRes",
                   State::makeNormalizedFloat("%.0f", 0, nullptr, 0.6f, 0.6f, 0.0f, 15.0f, 1.0f));
    build(0.5, 1000.0, 0.5, 3000.0);
    setInt(channel(0) + "/SweepFx/Type", 1);
    setFlag("/Didiro/Mixer/Cue/Metronome/On", true);
    setFlag(channel(0) + "/PFL", true);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {nan, inf, -inf}) {
        for (const std::string& path :
             {channel(0) + "/Equalizer/EqLow", channel(0) + "/Equalizer/EqMid",
              channel(0) + "/Equalizer/EqHigh", channel(0) + "/SweepFx/Value",
              std::string("/Client/Preferences/DualFilterRes"),
              std::string("/Didiro/Mixer/Cue/CueMix/Blend"),
              std::string("/Didiro/Mixer/Cue/Metronome/Level"),
              std::string("/Didiro/Mixer/Cue/Metronome/Pitch"),
              std::string("/Didiro/Mixer/Cue/Limiter/Threshold"),
              std::string("/Didiro/Mixer/Cue/Limiter/Release")})
            setNormalized(path, bad);
        const Outputs out = run(20);
        for (const auto* v : {&out.mainLeft, &out.mainRight, &out.cueLeft, &out.cueRight}) {
            for (float x : *v)
                ASSERT_TRUE(std::isfinite(x));
        }
    }
    // The signal still flows.
    EXPECT_GT(lastAmplitude(run(40).mainLeft, 3000.0), 0.1);
}

} // namespace
