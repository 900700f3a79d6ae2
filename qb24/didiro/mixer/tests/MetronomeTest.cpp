// The cue metronome rendering its clicks at the beats of its own clock, its part in tempo sync,
// and the sync clock, connector and stream description it relies on.
#include "didiro/mixer/ChannelMetronome.h"
#include "didiro/SyncGroup.h"
#include "didiro/SyncInfo.h"
#include "didiro/mixer/SyncInfoyqStreamInfoConnector.h"
#include "didiro/mixer/tests/DspTestSupport.h"
#include "didiro/yqStreamInfo.h"

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

using didirotest::StereoBlock;
using zul::refptr;

namespace {

// Collects the log messages written while it exists.
class LogCapture
{
public:
    LogCapture()
    {
        s_messages.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    bool contains(const QString& text) const
    {
        for (const QString& m : s_messages) {
            if (m.contains(text))
                return true;
        }
        return false;
    }
    int count(const QString& text) const
    {
        int n = 0;
        for (const QString& m : s_messages)
            n += m.contains(text) ? 1 : 0;
        return n;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        s_messages.push_back(message);
    }
    static inline std::vector<QString> s_messages;
    QtMessageHandler m_previous;
};

constexpr int kMetronomeFrames = 256;

// Renders blocks the way the didiro runs the metronome: render, then advance its clock.
std::vector<float> renderBlocks(ChannelMetronome& metronome, int blocks)
{
    std::vector<float> left;
    StereoBlock block(kMetronomeFrames);
    for (int b = 0; b < blocks; ++b) {
        block.fill(0.0f);
        metronome.process(2, block.channels(), 2, block.channels(), kMetronomeFrames, nullptr, 0);
        left.insert(left.end(), block.left.begin(), block.left.end());
        EXPECT_EQ(block.left, block.right);
        metronome.postSync(nullptr, false, kMetronomeFrames);
    }
    return left;
}

struct ClickStart
{
    int sample;
    bool bar;
};

// The first samples of each click start at the beats: +0.6 x decay on bar starts, +0.4 x decay
// on the other beats; silence just before (the previous click has died away).
void expectClicks(const std::vector<float>& out, const std::vector<ClickStart>& starts)
{
    for (const ClickStart& s : starts) {
        SCOPED_TRACE(s.sample);
        const float first = s.bar ? 0.5985569f : 0.399038f;
        EXPECT_NEAR(out[size_t(s.sample)], first, 1e-6f);
        if (s.sample > 0) {
            EXPECT_EQ(out[size_t(s.sample - 1)], 0.0f);
        }
    }
}

TEST(ChannelMetronomeTest, ClicksOnEveryBeatAccentedOnTheBar)
{
    std::unique_ptr<yqStreamInfo> info = didirotest::makeStream(48000.0f, kMetronomeFrames);
    refptr<ChannelMetronome> metronome(new ChannelMetronome());
    metronome->setStreamInfo(info.get());
    EXPECT_FLOAT_EQ(metronome->halfPeriod(), 48.0f);          // 500 Hz
    EXPECT_NEAR(metronome->accentHalfPeriod(), 24.0f, 1e-3f); // an octave higher
    EXPECT_NEAR(metronome->decay(), 0.9975949f, 1e-7f);

    const std::vector<float> out = renderBlocks(*metronome, 400);
    expectClicks(out, {{0, true}, {24000, false}, {48001, false}, {72000, false}, {96000, true}});
    // The bar click: 24 samples per half cycle, decaying.
    const float expected[] = {0.5985569f, 0.5971174f, 0.5956813f, 0.5942486f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[size_t(i)], expected[i], 1e-6f);
    EXPECT_NEAR(out[22], 0.5676729f, 1e-6f);
    EXPECT_NEAR(out[23], -0.5663076f, 1e-6f);
    // The ordinary click flips after 48 samples.
    EXPECT_NEAR(out[24000 + 47], 0.3563381f, 1e-6f);
    EXPECT_NEAR(out[24000 + 48], -0.3554811f, 1e-6f);
}

TEST(ChannelMetronomeTest, SixEightClicksOnEveryHalfBeat)
{
    std::unique_ptr<yqStreamInfo> info = didirotest::makeStream(48000.0f, kMetronomeFrames);
    refptr<ChannelMetronome> metronome(new ChannelMetronome());
    metronome->setStreamInfo(info.get());
    metronome->ownStreamInfo()->timeSignatureNumerator = 6.0;
    metronome->ownStreamInfo()->timeSignatureDenominator = 8.0;
    const std::vector<float> out = renderBlocks(*metronome, 300);
    expectClicks(out, {{0, true},
                       {12001, false},
                       {24000, false},
                       {36001, false},
                       {48001, false},
                       {60000, false},
                       {72000, true}});
}

TEST(ChannelMetronomeTest, QuietLevelOrDisabledClickIsSilent)
{
    std::unique_ptr<yqStreamInfo> info = didirotest::makeStream(48000.0f, kMetronomeFrames);
    refptr<ChannelMetronome> metronome(new ChannelMetronome());
    metronome->setStreamInfo(info.get());
    renderBlocks(*metronome, 1);
    ASSERT_GT(std::fabs(metronome->clickValue()), 0.1f);
    // Below 1e-4 a sounding click is cut at once.
    metronome->setLevel(5e-5f);
    for (float v : renderBlocks(*metronome, 2))
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(metronome->clickValue(), 0.0f);

    metronome->setLevel(0.5f);
    metronome->setClickEnabled(false);
    for (float v : renderBlocks(*metronome, 200))
        ASSERT_EQ(v, 0.0f);
}

TEST(ChannelMetronomeTest, FollowsItsGroupAndNeverLeadsIt)
{
    std::unique_ptr<yqStreamInfo> info = didirotest::makeStream(48000.0f, kMetronomeFrames);
    refptr<ChannelMetronome> metronome(new ChannelMetronome());
    refptr<zul::SyncInfo> group(new zul::SyncInfo());
    group->tempo = 128.0;
    group->setCurrentBeat(10.25);

    // Not prepared yet: nothing happens.
    metronome->sync(group, false, kMetronomeFrames);
    EXPECT_EQ(metronome->tempo(), 120.0);

    metronome->setStreamInfo(info.get());
    metronome->sync(group, false, kMetronomeFrames);
    EXPECT_EQ(metronome->tempo(), 128.0);
    EXPECT_EQ(metronome->ownStreamInfo()->getTempo(), 128.0);
    EXPECT_EQ(metronome->ownStreamInfo()->getPosition(), 10.25);
    EXPECT_DOUBLE_EQ(metronome->ownStreamInfo()->getSamplesPerBeat(), 48000.0 * 60.0 / 128.0);

    LogCapture log;
    EXPECT_NO_THROW(metronome->sync(group, true, kMetronomeFrames));
    EXPECT_NO_THROW(metronome->provideSyncInfo(group));
    EXPECT_NO_THROW(metronome->resetPhaseTo(0.0));
    EXPECT_EQ(log.count(QStringLiteral("SyncableDspChain can't be a master.")), 1);

    // A clock broken by an endless tempo is reported, not thrown across the audio thread.
    metronome->connector()->syncInfo()->tempo = std::numeric_limits<double>::infinity();
    metronome->sync(group, false, kMetronomeFrames); // a good sync clears the report state
    metronome->connector()->syncInfo()->tempo = std::numeric_limits<double>::infinity();
    EXPECT_NO_THROW(metronome->postSync(group, false, kMetronomeFrames));
    EXPECT_TRUE(log.contains(QStringLiteral("Beats invalid:")));
    EXPECT_TRUE(log.contains(QStringLiteral("beatphase broken: inf")));
}

TEST(SyncModel, PhaseRequestsReachTheGroupWhileItExists)
{
    refptr<ChannelMetronome> metronome(new ChannelMetronome());
    {
        refptr<zul::SyncGroup> group(new zul::SyncGroup());
        metronome->setSyncGroup(group.get());
        metronome->requestPhaseReset(2.5);
        double beat = 0.0;
        ASSERT_TRUE(group->takePhaseReset(beat));
        EXPECT_EQ(beat, 2.5);
        EXPECT_FALSE(group->takePhaseReset(beat));
    }
    EXPECT_FALSE(metronome->syncGroup());
    metronome->requestPhaseReset(1.0); // the group is gone: nothing happens
}

TEST(SyncModel, BeatPhaseWithinTheBar)
{
    struct Case
    {
        double beat;
        double phase;
    };
    const Case cases[] = {{-1.0, 3.0}, {8.5, 0.5}, {4.0, 0.0}, {3.75, 3.75}};
    zul::SyncInfo info;
    for (const Case& c : cases) {
        info.setCurrentBeat(c.beat);
        EXPECT_DOUBLE_EQ(info.beatPhase(), c.phase) << c.beat;
    }
    LogCapture log;
    try {
        info.setCurrentBeat(std::nan(""));
        FAIL() << "a broken beat must be reported";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "beatphase broken: nan");
    }
    EXPECT_EQ(info.currentBeat(), 0.0);
    EXPECT_TRUE(log.contains(QStringLiteral("!!! _currentBeat is broken !!!")));
}

TEST(SyncModel, ConnectorHandsChangesToTheStream)
{
    struct Case
    {
        const char* what;
        double tempo;
        double beat;
        zul::SyncInfoyqStreamInfoConnector::ApplyMode mode;
        int flags; // -1: no notification
        double distance;
    };
    const Case cases[] = {
        {"nothing changed", 120.0, 0.005, zul::SyncInfoyqStreamInfoConnector::Follow, -1, 0.0},
        {"beat jump", 120.0, 2.0, zul::SyncInfoyqStreamInfoConnector::Follow, 8, 2.0},
        {"tempo and beat", 100.0, 2.0, zul::SyncInfoyqStreamInfoConnector::Follow, 40, 2.0},
        {"tempo only, beat close", 100.0, 0.005, zul::SyncInfoyqStreamInfoConnector::Follow, 32,
         0.0},
        {"tempo-only mode", 100.0, 2.0, zul::SyncInfoyqStreamInfoConnector::TempoOnly, 32, 0.0},
        {"tempo-only mode, same tempo", 120.0, 2.0, zul::SyncInfoyqStreamInfoConnector::TempoOnly,
         -1, 0.0},
    };
    // A stage that records what the chain is told.
    struct Recorder : zul::DspChain
    {
        void syncChanged(int f, double d) override
        {
            flags = f;
            distance = d;
        }
        int flags = -1;
        double distance = 0.0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zul::SyncInfoyqStreamInfoConnector connector;
        yqStreamInfo stream;
        refptr<Recorder> stage(new Recorder());
        connector.syncInfo()->tempo = c.tempo;
        connector.syncInfo()->setCurrentBeat(c.beat);
        connector.applyTo(&stream, c.mode, stage.get());
        EXPECT_EQ(stage->flags, c.flags);
        EXPECT_DOUBLE_EQ(stage->distance, c.distance);
        EXPECT_EQ(stream.getTempo(), c.tempo);
        if (c.flags >= 0) {
            EXPECT_EQ(stream.getPosition(), c.beat);
        }
    }

    // Advancing: tempo / (rate x 60) beats per sample; none without a rate.
    zul::SyncInfoyqStreamInfoConnector connector;
    yqStreamInfo stream;
    stream.setSampleRate(48000.0f);
    connector.advance(12000, &stream);
    EXPECT_DOUBLE_EQ(connector.syncInfo()->currentBeat(), 0.5);
    EXPECT_DOUBLE_EQ(stream.getPosition(), 0.5);
    stream.setSampleRate(0.0f);
    connector.advance(12000, &stream);
    EXPECT_DOUBLE_EQ(connector.syncInfo()->currentBeat(), 0.5);
}

TEST(StreamDescription, TempoRateAndPosition)
{
    yqStreamInfo info;
    EXPECT_EQ(info.getSampleRate(), 44100.0f);
    EXPECT_EQ(info.getBlockSize(), 1024);
    EXPECT_DOUBLE_EQ(info.getBeatsPerSample(), 4.5351473922902495e-05);
    EXPECT_DOUBLE_EQ(info.getSamplesPerBeat(), 22050.0);
    EXPECT_FALSE(info.setTempo(120.0));
    EXPECT_TRUE(info.setTempo(60.0));
    EXPECT_DOUBLE_EQ(info.getSamplesPerBeat(), 44100.0);
    info.setTempo(120.0);
    info.setSampleRate(48000.0f);
    EXPECT_DOUBLE_EQ(info.getSamplesPerBeat(), 24000.0);
    info.setTempo(0.0);
    EXPECT_EQ(info.getBeatsPerSample(), 0.0);
    EXPECT_TRUE(std::isinf(info.getSamplesPerBeat()));
    // A stream without a rate has no beat clock rather than an endless one.
    info.setTempo(120.0);
    info.setSampleRate(0.0f);
    EXPECT_EQ(info.getBeatsPerSample(), 0.0);

    info.setPosition(9.5);
    EXPECT_DOUBLE_EQ(info.barPosition, 1.5);
    info.timeSignatureNumerator = 6.0;
    info.timeSignatureDenominator = 8.0;
    info.setPosition(9.5);
    EXPECT_DOUBLE_EQ(info.barPosition, 0.5);

    yqStreamInfo clock;
    clock.advance(44100);
    EXPECT_DOUBLE_EQ(clock.getPosition(), 2.0);
    EXPECT_THROW(clock.setBarLength(0.0), std::runtime_error);
    EXPECT_EQ(clock.getBarLength(), 4.0);
    clock.setBarLength(3.0);
    EXPECT_EQ(clock.getBarLength(), 3.0);
}

} // namespace
