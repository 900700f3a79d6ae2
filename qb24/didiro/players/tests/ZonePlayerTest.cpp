// The zone player over generated tracks of constant levels: crossfades of several lengths (none,
// shorter than a block, whole blocks, a remainder) with their gains per frame and their end after
// Lx / F blocks, the outgoing track no longer read afterwards, and the 30-second rule of
// LoadTrackToFade against TrackEnded.
#include "PlayerFixture.h"

#include "didiro/events/PlayerEvents.h"

#include <algorithm>

using namespace playertest;

namespace {

// The zone controller's side: counts what the player reports.
struct ZoneReports
{
    int toFade = 0;
    int ended = 0;
    void onLoadTrackToFade(ZonePlayerEvents::LoadTrackToFade&) { ++toFade; }
    void onTrackEnded(ZonePlayerEvents::TrackEnded&) { ++ended; }
};

class ZoneCrossfade : public PlayerFixture, public ::testing::WithParamInterface<uint32_t>
{
};

} // namespace

TEST_P(ZoneCrossfade, RampsBothTracksAndEndsAfterLengthOverBlockBlocks)
{
    const uint32_t length = GetParam();
    zul::refptr<ZonePlayer> player = makePlayer<ZonePlayer>();
    player->setCrossfadeSamples(length);
    load(*player, writeWav(QStringLiteral("a.wav"), makeLevel(2.0, 0.5f)));
    post(std::make_unique<ZonePlayerEvents::LoadIdleTrack>(
             reader(writeWav(QStringLiteral("b.wav"), makeLevel(2.0, 0.25f)))),
         *player);
    post(std::make_unique<PlayerEvents::PlayPause>(), *player);
    readyBlock(*player); // fade-in of track a
    readyBlock(*player);
    ASSERT_EQ(left[0], 0.5f);

    post(std::make_unique<ZonePlayerEvents::TriggerCrossfade>(), *player);
    const uint32_t effective = std::max<uint32_t>(length, kBlock);
    const uint32_t expectedBlocks = std::max<uint32_t>(effective / kBlock, 1);
    const float s = float(kBlock) / float(effective);
    const float step = 1.0f / float(effective);
    uint32_t blocks = 0;
    do {
        ASSERT_TRUE(waitReadable(player->idleTrack()));
        readyBlock(*player); // the swap happens at the start of this block
        ++blocks;
        const float in = s * float(blocks), out = 1.0f - s * float(blocks);
        for (int i = 0; i < kBlock; i += 37) {
            const float expected = 0.25f * std::clamp(in + step * float(i), 0.0f, 1.0f) +
                                   0.5f * std::clamp(out - step * float(i), 0.0f, 1.0f);
            ASSERT_NEAR(left[size_t(i)], expected, 2e-5f) << "block " << blocks << " frame " << i;
        }
    } while (player->activity() == SimplePlayer::Activity::Crossfade && blocks < 1000);
    EXPECT_EQ(blocks, expectedBlocks);
    EXPECT_EQ(player->activity(), SimplePlayer::Activity::Plain);

    // Afterwards only the incoming track sounds and the outgoing one is not read any more.
    const double outgoing = player->idleTrack().position();
    readyBlock(*player);
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float v) { return v == 0.25f; }));
    EXPECT_EQ(player->idleTrack().position(), outgoing);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ZoneCrossfade,
                         ::testing::Values(0u, 100u, uint32_t(kBlock), 1000u, 4u * kBlock));

TEST_F(PlayerFixture, OnlyTracksLongerThanThirtySecondsAskForTheNextTrackToFade)
{
    const struct
    {
        double seconds;
        int toFade;
    } cases[] = {{30.0, 0}, {31.0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        ZoneReports reports;
        events->addCompletionHandler(&reports, &ZoneReports::onLoadTrackToFade);
        events->addCompletionHandler(&reports, &ZoneReports::onTrackEnded);
        {
            zul::refptr<ZonePlayer> player = makePlayer<ZonePlayer>();
            player->setCrossfadeSamples(kOutputRate); // one second
            load(*player, writeWav(QStringLiteral("long.wav"), makeLevel(c.seconds, 0.5f)));
            post(std::make_unique<PlayerEvents::PlayPause>(), *player);
            // From two seconds before the end to past it, with an idle step after every block.
            player->setPosition(double(player->trackLength()) - 2.0 * kOutputRate);
            int blocks = 0;
            while (reports.ended == 0 && blocks++ < 1000) {
                readyBlock(*player);
                player->idle();
            }
            EXPECT_EQ(reports.ended, 1);
            EXPECT_EQ(reports.toFade, c.toFade);
            EXPECT_EQ(player->isNextTrackRequested(), c.toFade == 1);
            player->idle();
            EXPECT_EQ(reports.ended, 1);
        }
        events->removeCompletionHandler(&reports, &ZoneReports::onLoadTrackToFade);
        events->removeCompletionHandler(&reports, &ZoneReports::onTrackEnded);
    }
}
