// Equalizer, dual filter and stereo dual filter responses measured on generated sines against
// the magnitudes of their section formulas, and the crossover coefficient tables.
#include "didiro/mixer/ChannelDualFilter.h"
#include "didiro/mixer/ChannelEqualizer.h"
#include "didiro/mixer/ChannelEqualizerISO.h"
#include "didiro/mixer/ChannelEqualizerNorm.h"
#include "didiro/mixer/EqualizerCrossoverTables.h"
#include "didiro/mixer/FilterRbjBase.h"
#include "didiro/mixer/StereoDualFilter.h"
#include "didiro/mixer/tests/DspTestSupport.h"
#include "statemap/base/refptr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using didirotest::StereoBlock;
using zul::refptr;

namespace {

constexpr double kFilterRate = 48000.0;
constexpr int kFilterBlock = 256;
// Frequencies whose periods are whole numbers of samples at 48 kHz.
constexpr double kFrequencies[5] = {40.0, 250.0, 1000.0, 2500.0, 12000.0};

// Runs a sine of amplitude 0.5 through the block processor for 0.5 s, then measures the gain at
// the sine's frequency over whole periods of the following output.
double measureGain(const std::function<void(float**, int)>& processBlock, double frequency)
{
    const int settle = 24064;
    const int measure = didirotest::wholePeriods(frequency, kFilterRate, 9600);
    const int total = settle + measure + kFilterBlock;
    StereoBlock signal(total);
    didirotest::fillSine(signal.left.data(), total, 0.5, frequency, kFilterRate);
    didirotest::fillSine(signal.right.data(), total, 0.5, frequency, kFilterRate);
    for (int done = 0; done + kFilterBlock <= total; done += kFilterBlock) {
        float* block[2] = {signal.left.data() + done, signal.right.data() + done};
        processBlock(block, kFilterBlock);
    }
    const double left =
        didirotest::amplitudeAt(signal.left.data() + settle, measure, frequency, kFilterRate);
    const double right =
        didirotest::amplitudeAt(signal.right.data() + settle, measure, frequency, kFilterRate);
    EXPECT_NEAR(left, right, 1e-5);
    return left / 0.5;
}

double measureStage(zul::Dsp& stage, double frequency)
{
    return measureGain(
        [&](float** block, int n) { stage.process(2, block, 2, block, n, nullptr, 0); }, frequency);
}

TEST(EqualizerCrossoverTablesTest, RecordsFollowTheQHalfDesignAt44100)
{
    using T = EqualizerCrossoverTables;
    struct Row
    {
        const T::Table& (*table)();
        unsigned hz;
        float b0, b1, b2, f1, f2;
    };
    const Row rows[] = {
        {&T::lowCrossoverLowpass, 100, 5.003472e-05f, 0.0001000694f, 5.003472e-05f, 1.971706f,
         -0.9719061f},
        {&T::lowCrossoverHighpass, 100, 0.985903f, -1.971806f, 0.985903f, 1.971706f, -0.9719061f},
        {&T::highCrossoverLowpass, 8000, 0.1525318f, 0.3050636f, 0.1525318f, 0.4377872f,
         -0.04791441f},
        {&T::highCrossoverHighpass, 8000, 0.3714254f, -0.7428508f, 0.3714254f, 0.4377872f,
         -0.04791441f},
    };
    for (const Row& r : rows) {
        BiquadSection s;
        ASSERT_TRUE(T::lookup(r.table(), r.hz, s));
        const float expected[5] = {r.b0, r.b1, r.b2, r.f1, r.f2};
        const float actual[5] = {s.b0, s.b1, s.b2, s.a1, s.a2};
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR(actual[k], expected[k], 2e-6f * std::fabs(expected[k]) + 1e-9f)
                << r.hz << " " << k;
    }
    for (const auto* keys : {&T::lowFrequencies(), &T::highFrequencies()}) {
        const bool low = keys == &T::lowFrequencies();
        for (unsigned hz : *keys) {
            BiquadSection lp;
            BiquadSection hp;
            ASSERT_TRUE(
                T::lookup(low ? T::lowCrossoverLowpass() : T::highCrossoverLowpass(), hz, lp));
            ASSERT_TRUE(
                T::lookup(low ? T::lowCrossoverHighpass() : T::highCrossoverHighpass(), hz, hp));
            EXPECT_EQ(lp.a1, hp.a1) << hz;
            EXPECT_EQ(lp.a2, hp.a2) << hz;
        }
    }
    BiquadSection untouched;
    EXPECT_FALSE(T::lookup(T::lowCrossoverLowpass(), 123, untouched));

    struct Pick
    {
        double value;
        unsigned low;
        unsigned high;
    };
    const Pick picks[] = {
        {0.0, 100, 1000}, {1.0, 800, 8000}, {0.5, 280, 2800}, {0.52, 280, 2800}, {0.53, 320, 3200}};
    for (const Pick& p : picks) {
        EXPECT_EQ(T::lowFrequencyFor(p.value), p.low) << p.value;
        EXPECT_EQ(T::highFrequencyFor(p.value), p.high) << p.value;
    }
}

// Magnitudes of low - mid + high at 48 kHz with the 250 Hz and 2500 Hz crossovers.
TEST(ChannelEqualizerTest, IsolatorBandsMeasuredOnSines)
{
    struct Case
    {
        const char* what;
        float low;
        float mid;
        float high;
        double gains[5];
    };
    const Case cases[] = {
        {"unity", 1.0f, 1.0f, 1.0f, {0.999752, 0.990725, 0.975965, 0.98798, 0.99967}},
        {"low removed", 0.0f, 1.0f, 1.0f, {0.02094, 0.45335, 0.925081, 0.988056, 0.999971}},
        {"mid removed", 1.0f, 0.0f, 1.0f, {0.978618, 0.54018, 0.154367, 0.455568, 0.968315}},
    };
    std::unique_ptr<yqStreamInfo> info = didirotest::makeStream(float(kFilterRate), kFilterBlock);
    for (const Case& c : cases) {
        for (int f = 0; f < 5; ++f) {
            refptr<ChannelEqualizerISO> iso(new ChannelEqualizerISO());
            iso->setStreamInfo(info.get());
            iso->setGain(ChannelEqualizerISO::Low, c.low);
            iso->setGain(ChannelEqualizerISO::Mid, c.mid);
            iso->setGain(ChannelEqualizerISO::High, c.high);
            EXPECT_NEAR(measureStage(*iso, kFrequencies[f]), c.gains[f], 2e-3)
                << c.what << " at " << kFrequencies[f] << " Hz";
        }
    }
}

TEST(ChannelEqualizerTest, CrossoverSelectionUsesTheTableEntriesAtAnyRate)
{
    std::unique_ptr<yqStreamInfo> info = didirotest::makeStream(float(kFilterRate), kFilterBlock);
    refptr<ChannelEqualizerISO> iso(new ChannelEqualizerISO());
    iso->setStreamInfo(info.get());
    EXPECT_TRUE(iso->selectLowCrossover(EqualizerCrossoverTables::lowFrequencyFor(0.55)));
    EXPECT_TRUE(iso->selectHighCrossover(3200));
    EXPECT_FALSE(iso->selectHighCrossover(3300));
    StereoBlock block(kFilterBlock);
    iso->process(2, block.channels(), 2, block.channels(), kFilterBlock, nullptr, 0);
    const BiquadSection expected = EqualizerCrossoverTables::designHighpass(320);
    const BiquadSection& s = iso->section(ChannelEqualizerISO::LowHighpass);
    EXPECT_EQ(s.b0, expected.b0);
    EXPECT_EQ(s.a1, expected.a1);
    EXPECT_EQ(iso->section(ChannelEqualizerISO::HighLowpass).b0,
              EqualizerCrossoverTables::designLowpass(3200).b0);
}

TEST(ChannelEqualizerTest, NormalBandsAreShelves)
{
    std::unique_ptr<yqStreamInfo> info = didirotest::makeStream(float(kFilterRate), kFilterBlock);
    // At 0 dB every section is the identity.
    refptr<ChannelEqualizerNorm> flat(new ChannelEqualizerNorm());
    flat->setStreamInfo(info.get());
    StereoBlock in(kFilterBlock);
    didirotest::fillSine(in.left.data(), kFilterBlock, 0.7, 440.0, kFilterRate);
    StereoBlock out(kFilterBlock);
    flat->process(2, in.channels(), 2, out.channels(), kFilterBlock, nullptr, 0);
    for (int i = 0; i < kFilterBlock; ++i)
        ASSERT_NEAR(out.left[size_t(i)], in.left[size_t(i)], 1e-5f);

    struct Case
    {
        int band;
        float db;
        float hz;
        double gains[5];
    };
    const Case cases[] = {
        {0, 6.0f, 250.0f, {1.992288, 1.266832, 1.002082, 1.000136, 1.000003}},
        {1, 6.0f, 2500.0f, {1.000003, 1.000136, 1.010744, 1.266832, 1.991962}},
        {2, -12.0f, 1000.0f, {0.999974, 0.997241, 0.725218, 0.294677, 0.251289}},
    };
    for (const Case& c : cases) {
        for (int f = 0; f < 5; ++f) {
            refptr<ChannelEqualizerNorm> norm(new ChannelEqualizerNorm());
            norm->setStreamInfo(info.get());
            norm->setBandFrequency(c.band, c.hz);
            norm->setBandGainDb(c.band, c.db);
            EXPECT_NEAR(measureStage(*norm, kFrequencies[f]), c.gains[f], 2e-3 * c.gains[f])
                << "band " << c.band << " at " << kFrequencies[f] << " Hz";
        }
    }
}

TEST(ChannelEqualizerTest, SwitchingCharacterCrossfades)
{
    std::unique_ptr<yqStreamInfo> info = didirotest::makeStream(float(kFilterRate), 1000);
    refptr<ChannelEqualizer> eq(new ChannelEqualizer());
    eq->setStreamInfo(info.get());
    eq->isolator()->setGain(ChannelEqualizerISO::Low, 0.0f);
    eq->isolator()->setGain(ChannelEqualizerISO::Mid, 0.0f);
    eq->isolator()->setGain(ChannelEqualizerISO::High, 0.0f);
    StereoBlock block(1000, 0.5f);
    eq->process(2, block.channels(), 2, block.channels(), 1000, nullptr, 0);
    EXPECT_NEAR(block.left[999], 0.0f, 1e-3f); // the isolator with every band removed

    eq->selectType(ChannelEqualizer::NormalType);
    EXPECT_EQ(eq->mode(), ChannelEqualizer::Mode::Crossfade);
    int blocks = 0;
    std::vector<float> rising;
    while (eq->mode() == ChannelEqualizer::Mode::Crossfade && blocks < 100) {
        block.fill(0.5f);
        eq->process(2, block.channels(), 2, block.channels(), 1000, nullptr, 0); // in slices of 512
        rising.push_back(block.left[999]);
        ++blocks;
    }
    EXPECT_EQ(eq->mode(), ChannelEqualizer::Mode::Normal);
    EXPECT_GT(blocks, 2); // about 10 ms per time constant
    for (size_t i = 1; i < rising.size(); ++i)
        EXPECT_GE(rising[i], rising[i - 1]);
    block.fill(0.5f);
    eq->process(2, block.channels(), 2, block.channels(), 1000, nullptr, 0);
    EXPECT_NEAR(block.left[500], 0.5f, 1e-5f); // the flat normal equalizer
}

TEST(ChannelDualFilterTest, SidesCentreAndEnds)
{
    std::unique_ptr<yqStreamInfo> info = didirotest::makeStream(float(kFilterRate), kFilterBlock);
    // The centre passes the signal as it is.
    refptr<ChannelDualFilter> centred(new ChannelDualFilter());
    centred->setStreamInfo(info.get());
    StereoBlock in(kFilterBlock);
    didirotest::fillSine(in.left.data(), kFilterBlock, 0.5, 5000.0, kFilterRate);
    StereoBlock out(kFilterBlock);
    centred->process(2, in.channels(), 2, out.channels(), kFilterBlock, nullptr, 0);
    EXPECT_EQ(out.left, in.left);

    struct Case
    {
        bool lowpass;
        double gains[5];
    };
    const Case cases[] = {
        {true, {0.999966, 0.996801, 0.7, 0.155194, 0.004296}},
        {false, {0.001595, 0.062133, 0.7, 0.984722, 0.999903}},
    };
    for (const Case& c : cases) {
        for (int f = 0; f < 5; ++f) {
            refptr<ChannelDualFilter> filter(new ChannelDualFilter());
            filter->setStreamInfo(info.get());
            if (c.lowpass)
                filter->setLowpass(1000.0f);
            else
                filter->setHighpass(1000.0f);
            EXPECT_NEAR(measureStage(*filter, kFrequencies[f]), c.gains[f],
                        2e-3 * c.gains[f] + 2e-5)
                << (c.lowpass ? "low-pass" : "high-pass") << " at " << kFrequencies[f] << " Hz";
        }
    }
}

TEST(ChannelDualFilterTest, EndsFadeOutAndCrossingTheCentreBlends)
{
    std::unique_ptr<yqStreamInfo> info = didirotest::makeStream(float(kFilterRate), kFilterBlock);
    StereoBlock block(kFilterBlock);
    auto runFor = [&](ChannelDualFilter& f, int blocks) {
        for (int b = 0; b < blocks; ++b) {
            block.fill(0.5f);
            f.process(2, block.channels(), 2, block.channels(), kFilterBlock, nullptr, 0);
        }
    };

    refptr<ChannelDualFilter> closed(new ChannelDualFilter());
    closed->setStreamInfo(info.get());
    closed->setLowpass(60.0f);
    runFor(*closed, 40);
    EXPECT_EQ(closed->didiro().level().target(), 0.0f);
    EXPECT_EQ(block.left[kFilterBlock - 1], 0.0f);

    struct EndCase
    {
        bool hold;
        float level;
    };
    for (const EndCase& e : {EndCase{false, 0.0f}, EndCase{true, 0.7f}}) {
        refptr<ChannelDualFilter> end(new ChannelDualFilter());
        end->setStreamInfo(info.get());
        end->setEndHold(e.hold);
        end->setHighpass(15000.0f, true);
        runFor(*end, 1);
        EXPECT_EQ(end->didiro().level().target(), e.level);
    }

    refptr<ChannelDualFilter> crossing(new ChannelDualFilter());
    crossing->setStreamInfo(info.get());
    crossing->setLowpass(2000.0f);
    runFor(*crossing, 40);
    EXPECT_EQ(crossing->didiro().sampleStep(), DualFilterDidiro::Step::LowpassOnly);
    EXPECT_NEAR(block.left[kFilterBlock - 1], 0.5f, 1e-3f); // DC passes the low-pass
    crossing->setHighpass(2000.0f);
    runFor(*crossing, 1);
    EXPECT_EQ(crossing->didiro().sampleStep(), DualFilterDidiro::Step::Crossfade);
    runFor(*crossing, 40);
    EXPECT_EQ(crossing->didiro().sampleStep(), DualFilterDidiro::Step::HighpassOnly);
    EXPECT_NEAR(block.left[kFilterBlock - 1], 0.0f, 1e-3f); // DC is removed by the high-pass
}

TEST(StereoDualFilterTest, FourPolesAreTwoEqualSectionsPerChannel)
{
    StereoDualFilter::FourPoleFilterStage stage;
    zulFilter::FilterRbjLowpass design;
    design.setFrequency(float(2.0 * didirotest::kPi * 1000.0 / kFilterRate));
    design.setResonance(0.7071f);
    const BiquadSection s = design.compute();
    stage.setCoefficients(s);
    BiquadHistory first;
    BiquadHistory second;
    for (int i = 0; i < 200; ++i) {
        float left = float(std::sin(i * 0.3));
        float right = -left;
        const float expected = second.process(s, first.process(s, left));
        stage.process(left, right);
        ASSERT_FLOAT_EQ(left, expected);
        ASSERT_FLOAT_EQ(right, -expected);
    }
}

TEST(StereoDualFilterTest, GlidesToItsCutoffAndFadesOutWhenOpenAgain)
{
    StereoDualFilter pair;
    pair.initialise(float(kFilterRate));
    StereoDualFilter::Filter& lowpass = pair.lowpass();
    EXPECT_EQ(lowpass.blockMode(), StereoDualFilter::Filter::BlockMode::Off);
    lowpass.setTarget(1000.0f, 0.7071f);

    // Response once the filter has faded in and glided to 1000 Hz: two RBJ sections.
    const double expected[5] = {0.999997, 0.996127, 0.49999, 0.024236, 1.8e-05};
    for (int f = 0; f < 5; ++f) {
        StereoDualFilter fresh;
        fresh.initialise(float(kFilterRate));
        fresh.lowpass().setTarget(1000.0f, 0.7071f);
        const double g =
            measureGain([&](float** block, int n) { fresh.processBlock(block[0], block[1], n); },
                        kFrequencies[f]);
        EXPECT_NEAR(g, expected[f], 2e-3 * expected[f] + 2e-5) << kFrequencies[f] << " Hz";
        EXPECT_EQ(fresh.lowpass().blockMode(), StereoDualFilter::Filter::BlockMode::Steady);
        EXPECT_EQ(fresh.lowpass().currentHz(), 1000.0f);
    }

    StereoBlock block(kFilterBlock);
    for (int b = 0; b < 200; ++b)
        pair.processBlock(block.left.data(), block.right.data(), kFilterBlock);
    ASSERT_EQ(lowpass.blockMode(), StereoDualFilter::Filter::BlockMode::Steady);
    lowpass.setTarget(lowpass.offHz(), 0.7071f);
    for (int b = 0; b < 400 && lowpass.blockMode() != StereoDualFilter::Filter::BlockMode::Off; ++b)
        pair.processBlock(block.left.data(), block.right.data(), kFilterBlock);
    EXPECT_EQ(lowpass.blockMode(), StereoDualFilter::Filter::BlockMode::Off);
    EXPECT_EQ(lowpass.mix(), 0.0f);
    // Off: the block passes untouched.
    StereoBlock noise(kFilterBlock);
    didirotest::fillSine(noise.left.data(), kFilterBlock, 0.5, 15000.0, kFilterRate);
    const std::vector<float> before = noise.left;
    pair.processBlock(noise.left.data(), noise.right.data(), kFilterBlock);
    EXPECT_EQ(noise.left, before);
}

} // namespace
