// Per-deck work of the real didiro that other subsystems start: the instant-double trigger that
// runs the position sync once the awaited copy is loaded and analysed (beat-grid updates posted
// to the deck's real event queue, dispatched by the audio block, checked on the idle tick), the
// zone and preview players' times shown by the idle tick, and the loop-region pads reset when
// the deck's track is unloaded (other deck types: the deck parts' tests).
#include "didiro/core/InstantDoubleControl.h"
#include "didiro/core/tests/DidiroFixture.h"
#include "didiro/deck/TrackDeck.h"
#include "didiro/deck/TrackDeckControl.h"
#include "didiro/deckcontrol/DeckControl.h"
#include "didiro/deckparts/LoopControl.h"
#include "didiro/deckparts/LoopRegionsControl.h"
#include "didiro/events/BeatGridEvents.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/PlayerEvents.h"
#include "didiro/players/SimplePlayer.h"
#include "didiro/players/ZonePlayer.h"
#include "didiro/readers/zulFileFormats.h"
#include "didiro/trackdata/tests/FileTrackData.h"
#include "network/files/zulFileFactory.h"
#include "statemap/translators/ActionTriggerTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TimeTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/RedirectProperty.h"

namespace {

using namespace didirotest;

class DeckTriggersTest : public DidiroFixture
{
protected:
    InstantDoubleControl& doubling(int deck = 0)
    {
        return *didiro->instantDoubleControls[size_t(deck)];
    }
    TrackDeck& trackDeck(int deck = 0)
    {
        return *didiro->deckControls[size_t(deck)]->getTrackDeckControl()->getTrackDeck();
    }
    // A beat-grid update carrying `track` on the deck's queue, through one audio block and one
    // idle tick.
    void update(const zul::refptr<ITrackData>& track, int deck = 0)
    {
        auto* event = new BeatGridEvents::BeatGridUpdated;
        event->trackData = track;
        event->deckIndex = deck;
        trackDeck(deck).eventManager().postEvent(event);
        block(256);
        idle();
    }
    void setLoadState(bool loading, bool analysed)
    {
        setOn(deckPath(0, "Track/SongLoading"), loading);
        setOn(deckPath(0, "Track/SongAnalyzed"), analysed);
    }
};

} // namespace

TEST_F(DeckTriggersTest, ThePositionSyncStartsOnceWhenTheAwaitedTrackIsLoadedAndAnalysed)
{
    build();
    const QString file = writeWav(QStringLiteral("copy.wav"), makeNoise(2.0, 44100));
    ASSERT_TRUE(load(file));
    zul::refptr<ITrackData> loaded = trackDeck().trackData();
    ASSERT_TRUE(loaded);
    zul::refptr<ITrackData> other(new FileTrackData(dir.filePath(QStringLiteral("other.wav")), {}));
    InstantDoubleControl& control = doubling();

    // Nothing awaited: no effect.
    setLoadState(false, true);
    update(loaded);
    EXPECT_EQ(control.positionSyncCount(), 0);

    // Another track, or none: no effect; the pending values stay.
    control.setPendingTrack(QString(), file);
    update(other);
    update(zul::refptr<ITrackData>());
    EXPECT_EQ(control.positionSyncCount(), 0);
    EXPECT_EQ(control.pendingPath(), file);

    // The awaited track while it is still loading, or before it is analysed: no effect.
    setLoadState(true, true);
    update(loaded);
    setLoadState(false, false);
    update(loaded);
    EXPECT_EQ(control.positionSyncCount(), 0);
    EXPECT_TRUE(control.isWaitingForTrack());

    // Loaded and analysed: one position sync, the pending values emptied, later updates nothing.
    setLoadState(false, true);
    update(loaded);
    EXPECT_EQ(control.positionSyncCount(), 1);
    EXPECT_TRUE(control.pendingPath().isEmpty());
    EXPECT_FALSE(control.isWaitingForTrack());
    update(loaded);
    update(loaded);
    EXPECT_EQ(control.positionSyncCount(), 1);
}

TEST_F(DeckTriggersTest, EitherTheUriOrThePathMatchesExactly)
{
    build();
    const QString file = writeWav(QStringLiteral("stream.wav"), makeNoise(2.0, 44100));
    ASSERT_TRUE(load(file));
    auto* loaded = dynamic_cast<FileTrackData*>(trackDeck().trackData().get());
    ASSERT_TRUE(loaded);
    loaded->setUri(QStringLiteral("stream://track/42"));
    setLoadState(false, true);
    InstantDoubleControl& control = doubling();

    const struct
    {
        QString uri, path;
        int syncs;
    } cases[] = {
        {QStringLiteral("stream://track/42"), QStringLiteral("/elsewhere.wav"), 1},
        {QStringLiteral("stream://track/7"), file, 1},
        {QStringLiteral("STREAM://TRACK/42"), file.toUpper(), 0}, // case-sensitive
        {QStringLiteral("stream://track/7"), QString(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri.toStdString());
        const int before = control.positionSyncCount();
        control.setPendingTrack(c.uri, c.path);
        update(trackDeck().trackData());
        EXPECT_EQ(control.positionSyncCount() - before, c.syncs);
        EXPECT_EQ(control.isWaitingForTrack(), c.syncs == 0);
        control.setPendingTrack(QString(), QString());
    }
}

TEST_F(DeckTriggersTest, TheIdleTickShowsThePlayersTimes)
{
    build();
    // The controllers' properties, as the library facade creates them.
    const auto time = [this](const char* path) {
        map->loadState(path, State::makeTime(), true);
        return map->getProperty(path)->translatorAs<TimeTranslator>();
    };
    auto zoneElapsed = time(BrellixDidiro::kZoneCurrentTimePath);
    auto zoneRemaining = time(BrellixDidiro::kZoneRemainingTimePath);
    auto previewElapsed = time(BrellixDidiro::kPreviewCurrentTimePath);
    map->loadState(BrellixDidiro::kPreviewPercentagePath,
                   State::makeNormalizedFloat("%d", 0, nullptr, 0.0f, 0.0f, 0.0f, 1.0f, 0.00001f),
                   true);
    map->loadState("/Client/Librarian/Preview/Position",
                   State::makeNormalizedFloat("%d", 0, nullptr, 0.0f, 0.0f, 0.0f, 1.0f, 0.00001f),
                   true);

    auto files = std::make_shared<zulFileFactory>();
    const QString file = writeWav(QStringLiteral("ten.wav"), makeNoise(10.0, 44100));
    auto events = std::make_shared<EventManager>();
    zul::refptr<ZonePlayer> zone(new ZonePlayer(events));
    PlayerEvents::Load loadZone(zulFileFormats::createReader(*files, file));
    events->sendEvent(loadZone, EventManager::Registry::Completion);
    auto previewEvents = std::make_shared<EventManager>();
    zul::refptr<SimplePlayer> preview(new SimplePlayer(previewEvents));
    PlayerEvents::Load loadPreview(zulFileFormats::createReader(*files, file));
    previewEvents->sendEvent(loadPreview, EventManager::Registry::Completion);
    didiro->zonePlayer = zone;
    didiro->previewPlayer = preview;

    zone->setPosition(2.5 * 44100.0);
    preview->setPosition(2.5 * 44100.0);
    idle();
    int h, m, s, hs;
    zoneElapsed->getTime(h, m, s, hs);
    EXPECT_EQ((std::vector<int>{h, m, s, hs}), (std::vector<int>{0, 0, 2, 50}));
    zoneRemaining->getTime(h, m, s, hs);
    EXPECT_EQ((std::vector<int>{h, m, s, hs}), (std::vector<int>{0, 0, 7, 50}));
    previewElapsed->getTime(h, m, s, hs);
    EXPECT_EQ((std::vector<int>{h, m, s, hs}), (std::vector<int>{0, 0, 2, 50}));
    EXPECT_NEAR(property(BrellixDidiro::kPreviewPercentagePath)
                    ->translatorAs<NormalizedFloatTranslator>()
                    ->value(),
                0.25f, 1e-4f);
    // The preview's seek request is not written back.
    EXPECT_EQ(property("/Client/Librarian/Preview/Position")
                  ->translatorAs<NormalizedFloatTranslator>()
                  ->value(),
              0.0f);
    didiro->zonePlayer.reset();
    didiro->previewPlayer.reset();
}

TEST_F(DeckTriggersTest, UnloadingClearsTheLoopRegionPadsAndTheirNames)
{
    build();
    zul::refptr<TrackDeckControl> track = didiro->deckControls[0]->getTrackDeckControl();
    zul::refptr<LoopRegionsControl> regions = track->loopControl()->loopRegionsControl();
    ASSERT_TRUE(regions);
    // The builders' properties, and the pads' state redirects pointing at their filled flags.
    EXPECT_TRUE(property(deckPath(0, "Track/LoopRegionActivate3"))
                    ->translatorAs<ActionTriggerTranslator>());
    EXPECT_TRUE(property(deckPath(0, "Track/LoopRegion3BackgroundActive"))
                    ->translatorAs<TwoStateTranslator>());
    EXPECT_TRUE(property(deckPath(0, "Track/CurrentLoopRegionIsActive"))
                    ->translatorAs<TwoStateTranslator>());
    RedirectProperty* state = map->getRedirectProperty(deckPath(0, "Track/LoopRegionState3"));
    ASSERT_TRUE(state && state->target());
    EXPECT_EQ(state->target()->getPath(), deckPath(0, "Track/LoopRegionFilled3"));

    ASSERT_TRUE(load(writeWav(QStringLiteral("loops.wav"), makeNoise(2.0, 44100))));
    for (int i = 0; i < LoopRegionsControl::RegionCount; ++i) {
        regions->setRegionFilled(i, true);
        regions->setRegionName(i, QStringLiteral("Loop %1").arg(i + 1));
        regions->setIcon(i, "");
    }
    setOn(deckPath(0, "Track/Unload"), true);
    idle();
    for (int i = 0; i < LoopRegionsControl::RegionCount; ++i) {
        EXPECT_FALSE(regions->isRegionFilled(i)) << i;
        // On a track deck the icons stay as they were; an emptied pad drops its name.
        EXPECT_EQ(regions->regionName(i), QString());
        EXPECT_EQ(regions->icon(i), "");
    }
    EXPECT_FALSE(regions->hasTrackData());
}
