// The DJ effect stage and its units on generated signals (impulses, ramps, DC and tones) at
// 48 kHz, driven through the stage's own event queue as its control drives it.

#include "DspTestSupport.h"

#include "didiro/events/ChannelDJFxEvents.h"
#include "didiro/events/EventManager.h"
#include "didiro/mixer/ChannelDJFx.h"
#include "didiro/mixer/djfx/BeatBreak.h"
#include "didiro/mixer/djfx/BitCrusher.h"
#include "didiro/mixer/djfx/DelayBuffer.h"
#include "didiro/mixer/djfx/Flanger.h"
#include "didiro/mixer/djfx/LfoFilter.h"
#include "didiro/mixer/djfx/Reverb.h"
#include "didiro/mixer/djfx/ScratchEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using FxType = DJFxInterface::FxType;
constexpr float kRate = 48000.0f;
constexpr int kBlock = 256;

// A stage prepared for 48 kHz, fed whole signals block by block; events go through its queue
// and are completed after every block, as the didiro's idle tick does.
class Stage
{
public:
    Stage() : m_info(didirotest::makeStream(kRate, kBlock)) { stage->setStreamInfo(m_info.get()); }
    ~Stage() { stage->idle(); }

    void type(FxType t)
    {
        auto e = std::make_unique<ChannelDJFxEvents::EffectChange>();
        e->value = t;
        stage->events()->postEvent(std::move(e));
    }
    void amount(float value)
    {
        auto a = std::make_unique<ChannelDJFxEvents::AmountChange>();
        a->value = value;
        stage->events()->postEvent(std::move(a));
    }
    // As the control does on a switch: on or off, then mix, amount and rate.
    void turn(bool on, float mix, float amount, float bpm, float beats)
    {
        if (on)
            stage->events()->postEvent(std::make_unique<ChannelDJFxEvents::TurnOn>());
        else
            stage->events()->postEvent(std::make_unique<ChannelDJFxEvents::TurnOff>());
        auto m = std::make_unique<ChannelDJFxEvents::MixChange>();
        m->value = mix;
        stage->events()->postEvent(std::move(m));
        auto a = std::make_unique<ChannelDJFxEvents::AmountChange>();
        a->value = amount;
        stage->events()->postEvent(std::move(a));
        auto r = std::make_unique<ChannelDJFxEvents::RateChange>();
        r->bpm = bpm;
        r->beats = beats;
        stage->events()->postEvent(std::move(r));
    }
    // Runs in[from, to) (the same on both channels) into left and right; before the block that
    // starts at frame `at`, `action` runs.
    void run(const std::vector<float>& in, size_t from, size_t to)
    {
        left.resize(in.size());
        right.resize(in.size());
        for (size_t b = from; b < to; b += kBlock) {
            const int n = int(std::min<size_t>(kBlock, to - b));
            std::vector<float> l(in.begin() + long(b), in.begin() + long(b) + n);
            std::vector<float> r = l;
            float* io[2] = {l.data(), r.data()};
            stage->process(2, io, 2, io, n, nullptr, 0);
            std::copy(l.begin(), l.end(), left.begin() + long(b));
            std::copy(r.begin(), r.end(), right.begin() + long(b));
            stage->idle();
        }
    }

    zul::refptr<ChannelDJFx> stage{new ChannelDJFx};
    std::vector<float> left, right;

private:
    std::unique_ptr<yqStreamInfo> m_info;
};

std::vector<float> impulses(size_t length, std::initializer_list<size_t> at, float value = 0.5f)
{
    std::vector<float> x(length, 0.0f);
    for (size_t i : at)
        x[i] = value;
    return x;
}

std::vector<float> ramp(size_t length, float step = 1e-6f)
{
    std::vector<float> x(length);
    for (size_t i = 0; i < length; ++i)
        x[i] = float(i) * step;
    return x;
}

float peak(const std::vector<float>& x, size_t from, size_t to)
{
    float m = 0.0f;
    for (size_t i = from; i < to; ++i)
        m = std::max(m, std::fabs(x[i]));
    return m;
}

double energy(const std::vector<float>& x, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < to; ++i)
        e += double(x[i]) * double(x[i]);
    return e;
}

// ---- Echo line ----------------------------------------------------------------------------------

struct EchoCase
{
    float amount;
    double ratio; // each repeat against the one before
};

class EchoRepeats : public ::testing::TestWithParam<EchoCase>
{
};

TEST_P(EchoRepeats, RepeatAtTheRateTimeAndFallByTheFeedback)
{
    // 1/4 beat at 120 BPM: 6000 frames at 48 kHz. The impulse comes once the gate and the
    // smoothers have settled.
    const EchoCase c = GetParam();
    Stage s;
    s.type(DJFxInterface::Echo);
    s.turn(true, 0.5f, c.amount, 120.0f, 0.25f);
    const std::vector<float> in = impulses(4800 + 4 * 6000 + 100, {4800});
    s.run(in, 0, in.size());
    // Echo passes its input through and the mix adds the unit to the dry signal: (1 + m) x in.
    EXPECT_NEAR(s.left[4800], 0.75f, 1e-6f);
    EXPECT_LT(peak(s.left, 4801, 4800 + 6000), 1e-7f);
    double previous = 0.5 * 0.5;
    // The fed-back repeat enters the ring one frame after it was read: repeats lie 6001 apart.
    for (int k = 1; k <= 3; ++k) {
        const size_t at = 4800 + size_t(k) * 6000 + size_t(k - 1);
        SCOPED_TRACE(k);
        const double expected = k == 1 ? previous : previous * c.ratio;
        EXPECT_NEAR(s.left[at], expected, 1e-5);
        EXPECT_NEAR(s.right[at], expected, 1e-5);
        EXPECT_LT(peak(s.left, at + 1, at + 6000), 1e-7f);
        previous = expected;
    }
}

INSTANTIATE_TEST_SUITE_P(Amounts, EchoRepeats,
                         ::testing::Values(EchoCase{0.0f, std::pow(10.0, -12.0 / 20.0)},
                                           EchoCase{0.5f, std::pow(10.0, -7.5 / 20.0)},
                                           EchoCase{1.0f, 0.70794576}));

TEST(DJFxStage, EchoSwitchedOffClosesItsInputAndRingsOutThreeDecibelsPerRepeat)
{
    Stage s;
    s.type(DJFxInterface::Echo);
    s.turn(true, 1.0f, 0.0f, 120.0f, 0.25f);
    const std::vector<float> in = impulses(4800 + 5 * 6000, {4800, 12000});
    s.run(in, 0, 9984);
    // Before the first repeat and the second impulse. The control follows the switch with the
    // amount, so the released feedback holds with the Amount knob at its end.
    s.turn(false, 1.0f, 1.0f, 120.0f, 0.25f);
    s.run(in, 9984, in.size());
    // The first repeat is the impulse itself (0.5), the released ones 3 dB apart.
    EXPECT_NEAR(s.left[10800], 0.5f, 1e-5f);
    EXPECT_NEAR(s.left[16801], 0.5 * 0.70794576, 1e-4);
    EXPECT_NEAR(s.left[22802], 0.5 * 0.70794576 * 0.70794576, 1e-4);
    // The impulse after switching off is heard dry only: the gate keeps it out of the echo.
    EXPECT_NEAR(s.left[12000], 0.5f, 1e-6f);
    EXPECT_LT(peak(s.left, 18000 - 2, 18000 + 3), 1e-4f);
}

TEST(DJFxStage, DelayGivesOneRepeatAndTheRateChangeCrossfadesTheTap)
{
    Stage s;
    s.type(DJFxInterface::Delay);
    s.turn(true, 1.0f, 0.5f, 120.0f, 0.25f);
    const std::vector<float> in = impulses(48000, {4800});
    s.run(in, 0, in.size());
    EXPECT_NEAR(s.left[4800], 0.0f, 1e-6f); // no pass-through, full wet
    EXPECT_NEAR(s.left[10800], 0.5f, 1e-6f);
    EXPECT_LT(peak(s.left, 10801, in.size()), 1e-7f);

    // A new rate moves the tap over 18 ms (864 frames) of crossfade: a constant signal keeps
    // its level through the move.
    Stage d;
    d.type(DJFxInterface::Delay);
    d.turn(true, 1.0f, 0.5f, 120.0f, 0.25f);
    const std::vector<float> dc(48000, 0.25f);
    d.run(dc, 0, 24064);
    d.turn(true, 1.0f, 0.5f, 120.0f, 0.5f);
    d.run(dc, 24064, dc.size());
    EXPECT_EQ(d.stage->echo().currentDelay(), 12000);
    for (size_t i = 24064; i < dc.size(); i += 97)
        ASSERT_NEAR(d.left[i], 0.25f, 1e-5f) << i;
}

// ---- Modulation and gate ------------------------------------------------------------------------

TEST(DJFxStage, AutoGateOpensForHalfThePeriodWithEdgesOfTwoAndAHalfPercent)
{
    // "1/4" at 120 BPM: 125 ms (6000 frames) periods, open 3000, closing ramp 150 frames.
    Stage s;
    s.type(DJFxInterface::AutoGate);
    s.turn(true, 1.0f, 0.5f, 120.0f, 0.25f);
    const std::vector<float> dc(18000, 0.25f);
    s.run(dc, 0, dc.size());
    struct
    {
        size_t frame;
        float gain;
    } const cases[] = {{1000, 1.0f}, {2990, 1.0f}, {3075, 0.5f}, {3200, 0.0f},  {4500, 0.0f},
                       {5925, 0.5f}, {6500, 1.0f}, {9075, 0.5f}, {10000, 0.0f}, {12500, 1.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(s.left[c.frame], 0.25f * c.gain, 2e-3f) << c.frame;
}

TEST(DJFxStage, LfoFilterPassesHighsAtThePeriodStartAndCutsThemInItsMiddle)
{
    // 4 beats at 120 BPM: a 2 s sweep from the 4000 Hz tuning (start) to 150 Hz (middle).
    Stage s;
    s.type(DJFxInterface::LfoFilter);
    s.turn(true, 1.0f, 0.5f, 120.0f, 4.0f);
    std::vector<float> tone(60000);
    didirotest::fillSine(tone.data(), int(tone.size()), 0.25, 2000.0, kRate);
    s.run(tone, 0, tone.size());
    const double start = didirotest::amplitudeAt(s.left.data() + 1200, 960, 2000.0, kRate);
    const double middle = didirotest::amplitudeAt(s.left.data() + 47520, 960, 2000.0, kRate);
    EXPECT_GT(start, 0.1);
    EXPECT_LT(middle / start, 0.02);
}

TEST(DJFxUnits, ParametersFollowTheirAmounts)
{
    djfx::LfoFilter filter;
    filter.prepare(kRate);
    const struct
    {
        float amount;
        float damping;
    } dampings[] = {{0.0f, 0.8754f}, {0.5f, 0.3619f}, {1.0f, 0.1085f}};
    for (const auto& c : dampings) {
        filter.setResonance(c.amount);
        EXPECT_NEAR(filter.damping(), c.damping, 1e-4f) << c.amount;
    }
    djfx::Flanger flanger;
    flanger.prepare(kRate);
    EXPECT_EQ(flanger.minimumDelay(), 19); // 0.4 ms
    EXPECT_EQ(flanger.maximumDelay(), 96); // 2 ms
    const struct
    {
        float amount;
        uint32_t word;
    } patterns[] = {{0.0f, 0xEEEEEEEEu},
                    {0.15f, 0xAAAAAAAAu},
                    {0.35f, 0xFABAFABAu},
                    {0.95f, 0xFFFFFFFFu},
                    {1.0f, 0xFFFFFFFFu}};
    for (const auto& c : patterns)
        EXPECT_EQ(djfx::BeatBreak::patternForAmount(c.amount), c.word) << c.amount;
    djfx::ScratchEffect scratch;
    scratch.prepare(kRate);
    scratch.setSegment(120.0f, 0.25f);
    EXPECT_EQ(scratch.segmentLength(), 6000 - 48);
    // A tempo of 0 or a request beyond the ring changes nothing or is limited to the ring.
    scratch.setSegment(0.0f, 1.0f);
    EXPECT_EQ(scratch.segmentLength(), 6000 - 48);
    EXPECT_EQ(djfx::DelayBuffer::frames(32.0f * 60000.0f / 60.0f, 96000.0f),
              djfx::DelayBuffer::Length - 1);
}

// ---- Crusher ------------------------------------------------------------------------------------

TEST(DJFxUnits, CrusherHoldsEachValueForHoldPlusOneFramesAndClipsAtHalfScale)
{
    const struct
    {
        float amount;
        int hold;
    } cases[] = {{0.0f, 8}, {0.3f, 16}, {0.6f, 32}, {1.0f, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        djfx::BitCrusher crusher;
        crusher.prepare();
        crusher.setHoldAmount(c.amount);
        ASSERT_EQ(crusher.holdLength(), c.hold);
        const int n = 20 * (c.hold + 1);
        std::vector<float> l = ramp(size_t(n), 0.5f / float(n));
        l.back() = 0.75f;
        std::vector<float> r(size_t(n), 0.75f);
        float* io[2] = {l.data(), r.data()};
        crusher.render(io, n);
        // The value changes only on the update frames, one in every hold + 1.
        int changes = 0;
        for (int i = 1; i < n; ++i) {
            if ((i - c.hold) % (c.hold + 1) != 0)
                ASSERT_EQ(l[size_t(i)], l[size_t(i - 1)]) << i;
            else
                changes += l[size_t(i)] != l[size_t(i - 1)];
        }
        EXPECT_GE(changes, 18);
        // The held value is the 8-bit mean of the frames before: the saturated maximum here.
        EXPECT_EQ(r[size_t(c.hold - 1)], 0.0f);
        EXPECT_FLOAT_EQ(r[size_t(c.hold)], 0.49609375f);
    }
    const struct
    {
        int32_t in, out;
    } quantised[] = {{0x01800000, 0x01000000}, {-0x01800000, -0x01000001}, {0x00FFFFFF, 0}};
    for (const auto& q : quantised)
        EXPECT_EQ(djfx::BitCrusher::quantise(q.in, 0xFF000000u), q.out) << q.in;
}

// ---- Loops and repeats --------------------------------------------------------------------------

TEST(DJFxStage, RollRepeatsTheLoopRecordedFromTheMomentItWasSwitchedOn)
{
    Stage s;
    s.type(DJFxInterface::Roll);
    const std::vector<float> in = ramp(48000 + 4 * 6000);
    s.run(in, 0, 48000);
    s.turn(true, 1.0f, 0.5f, 120.0f, 0.25f); // 6000 frames
    s.run(in, 48000, in.size());
    for (size_t j = 0; j < 6000; j += 7)
        ASSERT_NEAR(s.left[48000 + j], in[48000 + j], 1e-7f) << j; // the first pass is live
    for (int k = 1; k <= 3; ++k) {
        for (size_t j = 100; j < 5900; j += 7)
            ASSERT_NEAR(s.left[48000 + size_t(k) * 6000 + j], in[48000 + j], 1e-7f)
                << k << " " << j;
    }
}

TEST(DJFxStage, ReverseRollPlaysTheAudioBeforeItsStartBackward)
{
    Stage s;
    s.type(DJFxInterface::RevRoll);
    const std::vector<float> in = ramp(48000 + 2 * 6000);
    s.run(in, 0, 48000);
    s.turn(true, 1.0f, 0.5f, 120.0f, 0.25f);
    s.run(in, 48000, in.size());
    // Past the mix's 2 ms ramp: frame p of the loop plays the frame p before the start.
    for (size_t p = 500; p < 5990; p += 7)
        ASSERT_NEAR(s.left[48000 + p], in[48000 - p], 1e-7f) << p;
    // The restart plays the same loop again.
    for (size_t p = 200; p < 5900; p += 7)
        ASSERT_NEAR(s.left[54000 + p], in[48000 - p], 1e-7f) << p;
}

TEST(DJFxStage, BeatBreakRepeatsTheBeatsFirstSixteenthOnThePatternsSteps)
{
    // Pattern 0xAAAA (amount 0.15): sixteenths 1 and 3 of each beat repeat the beat's first
    // sixteenth, 2 and 4 are live. 120 BPM: a sixteenth is 6000 frames, a beat 24000.
    Stage s;
    s.type(DJFxInterface::BeatBreak);
    const std::vector<float> in = ramp(48000 + 4 * 24000);
    s.run(in, 0, 48000);
    s.amount(0.15f); // the knob turned before switching on
    s.turn(true, 1.0f, 0.15f, 120.0f, 1.0f);
    s.run(in, 48000, in.size());
    // From the second beat on (the loop start follows the beat), counted per frame: live (the
    // beat's first sixteenth, played from the ring as it is written, and sixteenths 2 and 4) and
    // a repeat half a beat old (sixteenth 3).
    size_t live = 0, nearLive = 0, repeated = 0;
    const size_t from = 48000 + 24000 + 1000;
    for (size_t i = from; i < in.size(); ++i) {
        const float late = in[i] - s.left[i];
        if (std::fabs(late) < 1e-7f)
            ++live;
        else if (late > 0.0f && late < 300e-6f)
            ++nearLive;
        else if (std::fabs(late - 12000e-6f) < 300e-6f)
            ++repeated;
    }
    const double n = double(in.size() - from);
    EXPECT_NEAR(live / n, 0.75, 0.03);
    EXPECT_LT(nearLive / n, 0.01);
    EXPECT_NEAR(repeated / n, 0.25, 0.03);
}

TEST(DJFxStage, ScratchAlternatesLiveAndBackwardSegments)
{
    Stage s;
    s.type(DJFxInterface::Scratch);
    const std::vector<float> in = ramp(3 * 6000);
    s.turn(true, 1.0f, 0.5f, 120.0f, 0.25f); // segments of 5952 frames
    s.run(in, 0, in.size());
    for (size_t i = 500; i < 5952; i += 7)
        ASSERT_NEAR(s.left[i], in[i], 1e-7f) << i;
    // The backward segment: each frame one earlier than the one before.
    const size_t back = 5952 + 48 + 2;
    for (size_t i = back; i < back + 5900; ++i)
        ASSERT_NEAR(s.left[i + 1] - s.left[i], -1e-6f, 1e-8f) << i;
}

// ---- Reverb -------------------------------------------------------------------------------------

TEST(DJFxStage, ReverbTailDecaysAfterItsPredelayAndStartsFromSilence)
{
    Stage s;
    s.type(DJFxInterface::Echo);
    s.turn(true, 1.0f, 1.0f, 120.0f, 0.25f);
    const std::vector<float> in = impulses(4800 + 5 * 9600, {2400, 4800});
    s.run(in, 0, 4096); // the echo rings
    s.type(DJFxInterface::Reverb);
    s.turn(true, 1.0f, 0.5f, 120.0f, 0.25f);
    s.run(in, 4096, in.size());
    // Nothing before the 4096-frame predelay except the dry impulse; the echo's memory is gone.
    EXPECT_LT(peak(s.left, 4096 + 1, 4800), 1e-7f);
    EXPECT_LT(peak(s.left, 4801, 4800 + 4096), 1e-7f);
    double previous = energy(s.left, 4800 + 4096, 4800 + 9600);
    EXPECT_GT(previous, 1e-4);
    for (int w = 1; w < 5; ++w) {
        const double e = energy(s.left, 4800 + size_t(w) * 9600, 4800 + size_t(w + 1) * 9600);
        EXPECT_LT(e, previous) << w;
        EXPECT_GT(e, 0.0) << w;
        previous = e;
    }
}

TEST(DJFxUnits, ReverbOutputGainSinksWhileLoudAndRecovers)
{
    auto reverb = std::make_unique<djfx::Reverb>();
    reverb->prepare(kRate);
    reverb->setDecayAmount(1.0f);
    const int n = 48000;
    std::vector<float> l(n), r(n);
    didirotest::fillSine(l.data(), n, 0.9, 300.0, kRate);
    r = l;
    float* io[2] = {l.data(), r.data()};
    reverb->render(io, n);
    const float low = reverb->outputGain();
    EXPECT_LT(low, 0.99f);
    std::fill(l.begin(), l.end(), 0.0f);
    std::fill(r.begin(), r.end(), 0.0f);
    reverb->clear();
    reverb->render(io, n);
    EXPECT_GT(reverb->outputGain(), low);
    EXPECT_LE(reverb->outputGain(), 1.0001f);
    for (float v : l)
        ASSERT_TRUE(std::isfinite(v));
}

// ---- Every type ---------------------------------------------------------------------------------

class EveryType : public ::testing::TestWithParam<int>
{
};

TEST_P(EveryType, StaysBoundedAndAnEffectSwitchedOffLeavesTheDrySignal)
{
    const FxType type = FxType(GetParam());
    Stage s;
    s.type(type);
    std::vector<float> in(96000);
    didirotest::fillSine(in.data(), int(in.size()), 0.3, 440.0, kRate);
    for (size_t i = 0; i < in.size(); i += 3)
        in[i] += 0.05f * float((i * 7919) % 13) / 13.0f;
    s.turn(true, 0.7f, 0.6f, 128.0f, 0.5f);
    s.run(in, 0, 48128);
    s.turn(false, 0.7f, 0.6f, 128.0f, 0.5f);
    s.run(in, 48128, in.size());
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_TRUE(std::isfinite(s.left[i]) && std::fabs(s.left[i]) < 8.0f) << i;
    // Golden energies of the switched-on second (left, right), kept from the analytically
    // checked kernels: any change of a kernel's arithmetic shows here.
    static const double golden[15][2] = {
        {2177.29718, 2177.29718}, {10029.0349, 10029.0349}, {1511.77869, 1511.77869},
        {9600.80157, 6661.71058}, {1167.31044, 1077.80036}, {1288.69011, 1288.69011},
        {1951.74873, 1951.74873}, {1910.96714, 1910.96714}, {4040.99921, 4040.99921},
        {767.852971, 767.852971}, {1421.13365, 1421.13365}, {198.792955, 198.792955},
        {1405.51881, 1405.51881}, {1651.50824, 1651.50824}, {3852.41251, 3675.96709}};
    EXPECT_NEAR(energy(s.left, 0, 48128), golden[type][0], golden[type][0] * 1e-5);
    EXPECT_NEAR(energy(s.right, 0, 48128), golden[type][1], golden[type][1] * 1e-5);
    EXPECT_EQ(s.stage->type(), type);
    EXPECT_FALSE(s.stage->isOn());
    if (ChannelDJFx::isTailType(type))
        return;
    // The mix has faded to 0: the output is the input to the bit.
    for (size_t i = 60000; i < in.size(); ++i)
        ASSERT_EQ(s.left[i], in[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Types, EveryType, ::testing::Range(0, 15));

TEST(DJFxStage, ANonTailEffectThatIsOffIgnoresTheMixAndFadesInWhenSwitchedOn)
{
    Stage s;
    s.type(DJFxInterface::AutoGate);
    s.turn(false, 1.0f, 0.5f, 120.0f, 0.25f);
    const std::vector<float> dc(24000, 0.25f);
    s.run(dc, 0, 9984);
    EXPECT_EQ(s.stage->mix().current(), 0.0f);
    EXPECT_EQ(s.left[5000], 0.25f); // the gate would have closed here
    s.turn(true, 0.5f, 0.5f, 120.0f, 0.25f);
    s.run(dc, 9984, dc.size());
    EXPECT_FLOAT_EQ(s.stage->mix().current(), 0.5f);
    EXPECT_NEAR(s.left[9984 + 4500], 0.125f, 1e-6f); // closed gate at mix 0.5
}

} // namespace
