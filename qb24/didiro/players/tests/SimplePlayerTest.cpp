// The preview player over generated WAV and FLAC tracks read through the real format table and
// its direct-access source: what it renders compared with the decoded file (sample-exact at the
// output rate, four-point interpolated otherwise, edge frames repeated), its fades, its silence
// without a track, its handlers on a shared event manager, the end of a track reported once and
// the preview controller's answer to it.
#include "PlayerFixture.h"

#include "didiro/events/PlayerEvents.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"
#include "testsupport/LogCapture.h"

#include <QThread>

#include <algorithm>

using namespace playertest;

namespace {

// The four-point interpolation as the players read it, with the neighbours clamped to the track:
// an oracle written apart from the source's own.
float interpolated(const std::vector<float>& frames, double position, int channel)
{
    const int64_t length = int64_t(frames.size() / 2);
    if (position < 0.0 || position >= double(length))
        return 0.0f;
    const int64_t p0 = int64_t(position);
    const auto y = [&](int64_t i) {
        return frames[size_t(std::clamp<int64_t>(i, 0, length - 1)) * 2 + size_t(channel)];
    };
    if (double(p0) == position)
        return y(p0);
    const float d = float(position - double(p0));
    const float ym1 = y(p0 - 1), y0 = y(p0), y1 = y(p0 + 1), y2 = y(p0 + 2);
    const float a = (y0 + y2) / 2 - y1;
    const float b = (ym1 + y1) / 2 - y0;
    const float t = d + 1;
    return (y0 + (y1 - y0 - a) * d + a * d * d) * d +
           (ym1 + (y0 - ym1 - b) * t + b * t * t) * (1 - d);
}

class SimplePlayerFiles : public PlayerFixture, public ::testing::WithParamInterface<const char*>
{
};

} // namespace

TEST_P(SimplePlayerFiles, PlaysTheDecodedFileSampleExactAtTheOutputRate)
{
    const bool flac = QString::fromLatin1(GetParam()) == QLatin1String("flac");
    const qbtest::WavData track = makeTrack(1.5);
    const QString path = flac ? writeFlac(QStringLiteral("track.flac"), track)
                              : writeWav(QStringLiteral("track.wav"), track);
    const std::vector<float> expected = decode(path);
    ASSERT_EQ(expected.size(), track.samples.size());

    zul::refptr<SimplePlayer> player = makePlayer<SimplePlayer>();
    load(*player, path);
    EXPECT_EQ(player->trackLength(), uint64_t(expected.size() / 2));
    EXPECT_EQ(player->currentTrack().step(), 1.0);
    post(std::make_unique<PlayerEvents::PlayPause>(), *player);
    EXPECT_EQ(player->activity(), SimplePlayer::Activity::FadeIn);

    // The first block fades in over the whole block, from 0.
    readyBlock(*player);
    for (int i = 0; i < kBlock; ++i) {
        const float gain = float(i) / float(kBlock);
        ASSERT_NEAR(left[size_t(i)], expected[size_t(i) * 2] * gain, 1e-6f) << i;
        ASSERT_NEAR(right[size_t(i)], expected[size_t(i) * 2 + 1] * gain, 1e-6f) << i;
    }
    EXPECT_EQ(player->activity(), SimplePlayer::Activity::Plain);
    // Then every frame as decoded, to the last one.
    const int64_t frames = int64_t(expected.size() / 2);
    for (int64_t start = kBlock; start + kBlock <= frames; start += kBlock) {
        readyBlock(*player);
        for (int i = 0; i < kBlock; ++i) {
            ASSERT_EQ(left[size_t(i)], expected[size_t(start + i) * 2]) << start + i;
            ASSERT_EQ(right[size_t(i)], expected[size_t(start + i) * 2 + 1]) << start + i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WavAndFlac, SimplePlayerFiles, ::testing::Values("wav", "flac"));

TEST_F(PlayerFixture, InterpolatesFourPointsAtOtherRatesAndRepeatsTheEdgeFrames)
{
    // A 48 kHz track into a 44.1 kHz stream: every output frame lies between two source frames.
    const QString path = writeWav(QStringLiteral("track48.wav"), makeTrack(0.5, 48000));
    const std::vector<float> frames = decode(path);
    zul::refptr<SimplePlayer> player = makePlayer<SimplePlayer>();
    load(*player, path);
    const double step = 48000.0 / 44100.0;
    EXPECT_DOUBLE_EQ(player->currentTrack().step(), step);
    post(std::make_unique<PlayerEvents::PlayPause>(), *player);
    readyBlock(*player); // the fade-in

    const auto expectBlock = [&](double start) {
        double p = start;
        for (int i = 0; i < kBlock; ++i, p += step) {
            ASSERT_NEAR(left[size_t(i)], interpolated(frames, p, 0), 1e-5f) << p;
            ASSERT_NEAR(right[size_t(i)], interpolated(frames, p, 1), 1e-5f) << p;
        }
    };
    // Between the first two frames the frame before the first is the first one again.
    player->setPosition(0.5);
    readyBlock(*player);
    expectBlock(0.5);
    // The last frames: the frames after the last are the last one again, then silence.
    const double nearEnd = double(frames.size() / 2) - 100.25;
    player->setPosition(nearEnd);
    readyBlock(*player);
    expectBlock(nearEnd);
    EXPECT_EQ(left[size_t(kBlock - 1)], 0.0f);
}

TEST_F(PlayerFixture, APlayerWithoutTrackOrNotPlayingLeavesItsOutputUntouched)
{
    zul::refptr<SimplePlayer> player = makePlayer<SimplePlayer>();
    block(*player, kBlock, 0.7f);
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float v) { return v == 0.7f; }));
    load(*player, writeWav(QStringLiteral("track.wav"), makeTrack(0.5)));
    block(*player, kBlock, 0.7f);
    EXPECT_TRUE(std::all_of(right.begin(), right.end(), [](float v) { return v == 0.7f; }));
    EXPECT_EQ(player->activity(), SimplePlayer::Activity::Silent);
}

TEST_F(PlayerFixture, FadesOutOverOneBlockAndADeactivatedPausedPlayerStaysSilent)
{
    zul::refptr<SimplePlayer> player = makePlayer<SimplePlayer>();
    const QString path = writeWav(QStringLiteral("level.wav"), makeLevel(1.0, 0.5f));
    load(*player, path);

    // Deactivate while paused: no fade-out block of the paused track.
    auto deactivate = std::make_unique<PlayerEvents::Deactivate>();
    post(std::move(deactivate), *player);
    EXPECT_EQ(player->activity(), SimplePlayer::Activity::Silent);
    block(*player, kBlock, 0.7f);
    EXPECT_EQ(left[0], 0.7f);

    post(std::make_unique<PlayerEvents::PlayPause>(), *player);
    readyBlock(*player);
    readyBlock(*player);
    EXPECT_EQ(left[10], 0.5f);
    post(std::make_unique<PlayerEvents::PlayPause>(), *player);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->activity(), SimplePlayer::Activity::FadeOut);
    readyBlock(*player);
    EXPECT_EQ(left[0], 0.5f);
    EXPECT_NEAR(left[size_t(kBlock / 2)], 0.25f, 1e-6f);
    EXPECT_NEAR(left[size_t(kBlock - 1)], 0.5f / kBlock, 1e-6f);
    EXPECT_EQ(player->activity(), SimplePlayer::Activity::Silent);
}

TEST_F(PlayerFixture, AFadeInWaitsUntilTheTrackCanBeRead)
{
    zul::refptr<SimplePlayer> player = makePlayer<SimplePlayer>();
    // Nothing loaded yet: the fade-in stays and renders nothing.
    post(std::make_unique<PlayerEvents::PlayPause>(), *player);
    block(*player, kBlock, 0.7f);
    EXPECT_EQ(left[0], 0.7f);
    EXPECT_EQ(player->activity(), SimplePlayer::Activity::FadeIn);
    load(*player, writeWav(QStringLiteral("level.wav"), makeLevel(1.0, 0.5f)));
    readyBlock(*player);
    EXPECT_EQ(player->activity(), SimplePlayer::Activity::Plain);
    EXPECT_NEAR(left[size_t(kBlock - 1)], 0.5f * (kBlock - 1) / kBlock, 1e-6f);
}

TEST_F(PlayerFixture, ATrackThatCannotBeReadGivesSilenceAndAWarning)
{
    const QString path = dir.filePath(QStringLiteral("broken.wav"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RIFF\x10\0\0\0WAVEfmt this is no audio at all", 37);
    file.close();

    zul::refptr<SimplePlayer> player = makePlayer<SimplePlayer>();
    qbtest::LogCapture log;
    load(*player, path);
    EXPECT_TRUE(log.containsWarning(QStringLiteral("could not be read")));
    post(std::make_unique<PlayerEvents::PlayPause>(), *player);
    block(*player, kBlock, 0.7f);
    EXPECT_EQ(player->trackLength(), 0u);
    EXPECT_EQ(left[0], 0.7f); // the fade-in waits; nothing is rendered
}

TEST_F(PlayerFixture, DestroyingAPlayerRemovesOnlyItsOwnHandlers)
{
    zul::refptr<SimplePlayer> first = makePlayer<SimplePlayer>();
    zul::refptr<SimplePlayer> second = makePlayer<SimplePlayer>();
    zul::refptr<ZonePlayer> zone = makePlayer<ZonePlayer>();
    const auto counts = [this] {
        return std::vector<size_t>{
            events->handlerCount<PlayerEvents::PlayPause>(),
            events->handlerCount<PlayerEvents::Deactivate>(),
            events->handlerCount<PlayerEvents::Load>(EventManager::Registry::Completion),
            events->handlerCount<PlayerEvents::UnLoad>(EventManager::Registry::Completion),
            events->handlerCount<ZonePlayerEvents::TriggerCrossfade>(),
            events->handlerCount<ZonePlayerEvents::LoadIdleTrack>(
                EventManager::Registry::Completion)};
    };
    EXPECT_EQ(counts(), (std::vector<size_t>{3, 3, 3, 3, 1, 1}));
    first.reset();
    EXPECT_EQ(counts(), (std::vector<size_t>{2, 2, 2, 2, 1, 1}));
    zone.reset();
    EXPECT_EQ(counts(), (std::vector<size_t>{1, 1, 1, 1, 0, 0}));
    // The remaining player still answers.
    post(std::make_unique<PlayerEvents::PlayPause>(), *second);
    EXPECT_TRUE(second->isPlaying());
}

namespace {

// The preview controller's side of a track end, as its Parts give it: the handler empties
// "PreviewTrackPath"; the controller, observing that property, turns "PlayState" off with a
// PlayPause and posts an UnLoad.
class PreviewControllerStub : public Property::Observer, public zul::refcounted
{
public:
    PreviewControllerStub(StateMap* map, std::shared_ptr<EventManager> events)
        : m_events(std::move(events))
    {
        path = map->loadState("/Client/Librarian/Preview/PreviewTrackPath", State::makeString(""),
                              true);
        playState =
            map->loadState("/Client/Librarian/Preview/PlayState",
                           State::makeTwoState(false, false, "Paused", "Playing", true), true);
        path->addObserver(this);
        m_events->addCompletionHandler(this, &PreviewControllerStub::onTrackEnded);
    }
    ~PreviewControllerStub() override
    {
        m_events->removeCompletionHandler(this, &PreviewControllerStub::onTrackEnded);
        path->removeObserver(this);
    }
    void start(const QString& file)
    {
        path->translatorAs<StringTranslator>()->setString(file);
        playState->translatorAs<TwoStateTranslator>()->setState(true);
        m_events->postEvent(std::make_unique<PlayerEvents::PlayPause>());
    }
    void onTrackEnded(PlayerEvents::TrackEnded&)
    {
        ++ends;
        path->translatorAs<StringTranslator>()->setString(QString());
    }
    void stateChanged(Property* property) override
    {
        if (property != path.get() || !path->translatorAs<StringTranslator>()->string().isEmpty())
            return;
        auto state = playState->translatorAs<TwoStateTranslator>();
        if (state->state()) {
            state->setState(false);
            m_events->postEvent(std::make_unique<PlayerEvents::PlayPause>());
        }
        m_events->postEvent(std::make_unique<PlayerEvents::UnLoad>());
    }

    zul::refptr<Property> path, playState;
    int ends = 0;

private:
    std::shared_ptr<EventManager> m_events;
};

} // namespace

TEST_F(PlayerFixture, APreviewTrackThatEndsIsReportedOnceAndStopsAndUnloadsThePreview)
{
    zul::refptr<StateMap> map(new BrellixStateMap(new BrellixTranslatorFactory()));
    map->setIdleThread(QThread::currentThreadId());
    zul::refptr<PreviewControllerStub> controller(new PreviewControllerStub(map.get(), events));
    zul::refptr<SimplePlayer> player = makePlayer<SimplePlayer>();
    const QString path = writeWav(QStringLiteral("short.wav"), makeLevel(0.1, 0.5f));
    load(*player, path);
    controller->start(path);

    // Played to its end; the idle step reports the end once.
    int blocks = 0;
    while (player->position() < double(player->trackLength()) && blocks++ < 100)
        readyBlock(*player);
    ASSERT_LT(blocks, 100);
    EXPECT_EQ(controller->ends, 0); // reported by the next idle step, not by the block
    player->idle();
    EXPECT_EQ(controller->ends, 1);
    EXPECT_TRUE(controller->path->translatorAs<StringTranslator>()->string().isEmpty());
    EXPECT_FALSE(controller->playState->translatorAs<TwoStateTranslator>()->state());

    // The next events the player handles: the PlayPause (fade-out), then the UnLoad.
    EXPECT_EQ(events->queuedEventCount(), 2);
    events->tryProcessEvents();
    EXPECT_EQ(player->activity(), SimplePlayer::Activity::FadeOut);
    EXPECT_EQ(player->trackLength(), uint64_t(4410)); // the UnLoad completes on the idle side
    player->idle();
    EXPECT_EQ(player->trackLength(), 0u);
    player->idle();
    EXPECT_EQ(controller->ends, 1);
}
