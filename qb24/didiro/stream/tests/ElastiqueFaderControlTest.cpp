// The time-stretching modifier's decisions for the fader, over a real chain: a sequence of deck
// events, each followed by the fader's requests it must leave behind, then the direction turn
// (mirrored provider, history and reset), jumps and prebuffer requests.
#include "StreamTestSupport.h"

#include "didiro/stream/BeatAudioReader.h"
#include "didiro/stream/DirectAccessSource.h"
#include "didiro/stream/ElastiqueFader.h"
#include "didiro/stream/ElastiqueFaderControl.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

using namespace streamtest;

namespace {

class FaderControl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = dir.filePath("ramp.wav");
        ASSERT_TRUE(qbtest::WavFile::write(path, makeRamp(10 * 44100)));
        source = std::make_unique<TrackDeckDirectAccessSource>(openDecoder(path));
        ASSERT_TRUE(waitUntil([&] { return source->isAvailable(0); }));
        ElastiqueSampleProvider* face = source.get();
        fader = std::make_shared<ElastiqueFader>(face, std::make_unique<ElastiqueReader>(face, 2));
        grid = BeatGrid::createForTrack(44100.0, 10 * 44100.0);
        fader->prepare(44100.0);
        fader->resetRequested = false;
        control.setChain(fader, face, grid);
    }

    qbtest::TempDir dir;
    std::unique_ptr<TrackDeckDirectAccessSource> source;
    std::shared_ptr<ElastiqueFader> fader;
    zul::refptr<BeatGrid> grid;
    ElastiqueFaderControl control;
};

zulDj::LoopRegion loop(double start, double end)
{
    zulDj::LoopRegion region;
    region.start = start;
    region.end = end;
    region.startSet = region.endSet = region.active = true;
    return region;
}

} // namespace

TEST_F(FaderControl, EventsSwitchTheFaderBetweenPlainAndStretched)
{
    struct Step
    {
        const char* event;
        std::function<void(ElastiqueFaderControl&)> action;
        bool plain, stretched, bypass;
    };
    // Before each step the requests are cleared, so each row shows what that event asked for.
    const Step steps[] = {
        {"key lock on, stopped", [](auto& c) { c.onKeyLockActive(true); }, false, true, false},
        {"key lock on again: nothing", [](auto& c) { c.onKeyLockActive(true); }, false, false,
         false},
        {"play", [](auto& c) { c.onPlayStateChanged(true); }, false, true, false},
        {"play again: nothing", [](auto& c) { c.onPlayStateChanged(true); }, false, false, false},
        {"scratch start", [](auto& c) { c.onScratchStart(4.0); }, false, false, true},
        {"scratch stop while playing", [](auto& c) { c.onScratchStop(4.0, false); }, false, true,
         false},
        {"loop of 1/64 beat: short",
         [](auto& c) { c.onLoopChanged(loop(4.0, 4.0 + 1.0 / 64), 4.001); }, true, false, false},
        {"loop of a beat: not short", [](auto& c) { c.onLoopChanged(loop(4.0, 5.0), 4.001); },
         false, true, false},
        {"stop keeps the fader's state", [](auto& c) { c.onPlayStateChanged(false); }, false, false,
         false},
        {"cue", [](auto& c) { c.onCueStateChanged(true); }, false, true, false},
        {"key lock off", [](auto& c) { c.onKeyLockActive(false); }, true, false, true},
        {"play with key lock off", [](auto& c) { c.onPlayStateChanged(true); }, false, false, true},
        {"paused move", [](auto& c) { c.onStartMovePaused(); }, false, false, true},
    };
    for (const Step& s : steps) {
        fader->switchToPlain = fader->switchToStretched = false;
        s.action(control);
        EXPECT_EQ(fader->switchToPlain, s.plain) << s.event;
        EXPECT_EQ(fader->switchToStretched, s.stretched) << s.event;
        EXPECT_EQ(fader->bypass, s.bypass) << s.event;
        EXPECT_EQ(control.bypass(), fader->bypass) << s.event;
    }
    EXPECT_TRUE(fader->continueOld) << "a paused move continues the old stretched signal";
}

TEST_F(FaderControl, ReversingMirrorsTheTrackAboutThePositionAndFadesOutOfTheHistory)
{
    control.onKeyLockActive(true);
    control.onPlayStateChanged(true);
    control.onPlaybackDirectionChange(1, 2.0);
    EXPECT_TRUE(control.effectiveReverse());
    EXPECT_TRUE(source->isReversed());
    EXPECT_EQ(source->directionTranslator().pivot(), 44100.0);
    EXPECT_TRUE(fader->resetRequested);
    EXPECT_EQ(fader->historyCount(), 100);

    // A scratch turn only moves the direction: no history, no reset.
    fader->resetRequested = false;
    control.onScratchStart(2.0);
    control.onScratchDirectionChange(0, 2.5);
    EXPECT_FALSE(control.effectiveReverse());
    EXPECT_FALSE(source->isReversed());
    EXPECT_FALSE(fader->resetRequested);
    control.onPlaybackDirectionChange(0, 2.5);
    control.onScratchStop(2.5, false);
    EXPECT_FALSE(source->isReversed());
}

TEST_F(FaderControl, FarJumpsResetTheFader)
{
    control.setSpeed(1.0);
    control.setPosition(2.0);
    struct Case
    {
        int kind;
        double target;
        bool reset;
    } const cases[] = {
        {0, 2.0 + 2.0 / 22050, false}, // 2 frames
        {0, 2.0 + 4.0 / 22050, true},  // 4 frames, more than 3 x speed
        {1, 40.0, false},              // kind 1 never resets
        {2, 1.0, true},
    };
    for (const Case& c : cases) {
        fader->resetRequested = false;
        control.onJump(c.kind, c.target);
        EXPECT_EQ(fader->resetRequested, c.reset) << c.kind << " " << c.target;
    }
}

TEST_F(FaderControl, PrebufferRequestsPrepareTheReadersSlot)
{
    auto reader = std::make_shared<BeatAudioReader>(source.get(), grid);
    ElastiqueFaderControl::createPreBufferAt(reader, 12.0, 3);
    const auto& slot = source->buffer().slotAt(3);
    ASSERT_TRUE(slot.chunk.load());
    EXPECT_EQ(slot.chunk.load()->startFrame.load(), 6 * 44100);
    EXPECT_TRUE(waitUntil([&] { return reader->isPreparedAtBeat(3, 12.0); }));
}
